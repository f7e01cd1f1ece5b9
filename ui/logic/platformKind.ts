// Which system the interface runs on, where a Windows program's behaviour differs from the
// Linux one that stands in for it.

export type PlatformKind = 'windows' | 'linux'

/** The system a user agent names. */
export const platformOf = (userAgent: string): PlatformKind => (/Windows/.test(userAgent) ? 'windows' : 'linux')

/**
 * The encoding of the system programs' output: the Chinese code page on Windows; the programs
 * that stand in for them here print UTF-8.
 */
export const programOutputEncoding = (kind: PlatformKind) => (kind === 'windows' ? 'gb2312' : 'utf-8')
