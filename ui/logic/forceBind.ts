// Starting a program through ForceBindIP, a Windows program the user keeps in `lanvora/tool/`
// that binds the program it starts to one address or adapter.
import type { PlatformKind } from './platformKind'

/** An adapter as `get_network_adapter_guids` lists it: its name (GUID in braces), its description. */
export type AdapterEntry = [name: string, description: string]

export const forceBindProgram = (bit: string) => (bit === '32' ? 'ForceBindIP' : 'ForceBindIP64')

/**
 * Where the program file is expected, relative to the program folder; null where no such program
 * can run (it is a Windows program).
 */
export const forceBindFile = (program: string, kind: PlatformKind) => (kind === 'windows' ? `lanvora/tool/${program}.exe` : null)

/** Its arguments: "-i" for delayed injection, the bind target, the program path in Windows form. */
export function forceBindArgs(delayInject: boolean, target: string, programPath: string): string[] {
  return [delayInject ? '-i' : '', target, programPath.replaceAll('/', '\\')].filter(a => a !== '')
}

/**
 * How the selection shows an adapter: its description, or its name where it has none (most
 * adapters of a Linux system, which has no alias or driver to describe them).
 */
export const adapterLabel = ([name, description]: AdapterEntry) => (description.trim() === '' ? name : description)

/** The bind target after a refresh: an adapter name (in braces) that is no longer listed is dropped. */
export function keptBindTarget(target: string, adapters: AdapterEntry[]): string {
  return target.startsWith('{') && !adapters.some(([name]) => name === target) ? '' : target
}

/** Why a start cannot go ahead, or null. */
export function forceBindInputError(target: string, programPath: string): string | null {
  if (target === '') return '请输入IP地址或者选择一个网卡'
  if (programPath === '') return '请选择一个执行文件'
  return null
}

/** ForceBindIP's project page on its author's web site (an outside address, a setting). */
export const FORCEBINDIP_PAGE_URL = 'https://forcebindip-author.example.invalid/projects/forcebindip'
