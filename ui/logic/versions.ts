// Version texts of the launcher and of the core.

/** The running launcher's version. */
export const LAUNCHER_VERSION = '1.5.2'

/**
 * major x 10000 + minor x 100 + patch of a dotted version text; NaN when a part does not begin
 * with a digit (a tag such as "v1.6.0"), so every comparison with it is false.
 */
function versionNumber(text: string | undefined): number {
  const parts = (text ?? '').trim().split('.')
  const [major, minor, patch] = [0, 1, 2].map(i => (parts[i] === undefined ? 0 : leadingInt(parts[i])))
  return major * 10000 + minor * 100 + patch
}

function leadingInt(part: string): number {
  const m = /^\d+/.exec(part)
  return m ? Number(m[0]) : NaN
}

/** The number of `a` minus that of `b`: below 0 when `b` is newer. */
export function compareVersions(a: string | undefined, b: string | undefined): number {
  return versionNumber(a) - versionNumber(b)
}

/** Whether the newest launcher tag seen is newer than the running launcher. */
export function launcherUpdateAvailable(latestTagName: string): boolean {
  return latestTagName !== '' && compareVersions(LAUNCHER_VERSION, latestTagName) < 0
}

/** The first x.y.z in a text, or "". */
export function firstTriple(text: string): string {
  return /\d+\.\d+\.\d+/.exec(text)?.[0] ?? ''
}

/** The version of a release file: the first x.y.z that directly follows "-v", or "". */
export function fileVersion(fileName: string): string {
  return /-v(\d+\.\d+\.\d+)/.exec(fileName)?.[1] ?? ''
}

/** The installed core's version as shown: the version output without its program name. */
export function shownCoreVersion(answer: string): string {
  return answer.replace('lanvora-core ', '')
}
