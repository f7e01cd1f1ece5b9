// The launcher's commands for the core program and its releases, and the events they cause.
import { invoke } from './ipc'
import type { ReleaseAssetRow } from '~/logic/coreReleases'

/** Events of the native side about the two cores and a core download. */
export enum CoreEvent {
  CorePid = 'thread-id', // number: the client core's process id
  CommandOutput = 'command-output', // string: one line of the client core
  ServerPid = 'server-thread-id', // number: the relay-server core's process id
  ServerCommandOutput = 'server-command-output', // string: one line of the relay-server core
  CommandExit = 'command-exit', // CoreExit: the client core has ended
  ServerCommandExit = 'server-command-exit', // CoreExit: the relay-server core has ended
  DownloadProgress = 'download_core_progress', // DownloadProgress
  DownloadProgressError = 'download_core_progress_error',
}

/**
 * How a core ended: `code` when it exited by itself, `signal` when it was killed. A core that
 * could not be started at all has `pid` 0 and the reason in `error`.
 */
export interface CoreExit {
  pid: number
  code: number | null
  signal: number | null
  error?: string
}

/** Bytes of the chunk just written, total length. */
export type DownloadProgress = [number, number]

/** Starts the core with `args`; its id and lines follow as events. */
export function runCommand(args: string[], isServer = false): Promise<null> {
  return invoke<null>('run_command', isServer ? { args, is_server: true } : { args })
}

/** Stops the core with this process id; 0 does nothing. */
export function stopCommand(childId: number | null | undefined): Promise<null> {
  return invoke<null>('stop_command', { child_id: childId ?? 0 })
}

/** The installed core's version output, trimmed; "" when it cannot be run. */
export const getCoreVersion = () => invoke<string>('get_core_version')

/** One list of rows per core release, newest first. */
export const fetchLanvoraList = () => invoke<ReleaseAssetRow[][]>('fetch_lanvora_list')

/** Downloads the release zip (or takes it from the cache) and installs it into `lanvora/`. */
export function downloadLanvoraZip(downloadUrl: string, fileName: string): Promise<null> {
  return invoke<null>('download_lanvora_zip', { download_url: downloadUrl, file_name: fileName })
}

/** The newest launcher release: tag and download URL ("" each on failure). */
export const fetchGameReleases = () => invoke<[string, string]>('fetch_game_releases')

/**
 * What became of the installed core's network permission (CAP_NET_ADMIN): `present`, `granted`
 * by the administrator just now, `missing` (with `reason` and the one `command` that gives it by
 * hand), or `absent` when no core is installed.
 */
export interface CorePermission {
  state: 'present' | 'granted' | 'missing' | 'absent'
  reason: '' | 'no-pkexec' | 'no-setcap' | 'refused' | 'ineffective' | 'asked-before'
  detail: string
  command: string
}

/** Makes sure the installed core may create its device, asking the administrator when it may not. */
export function ensureCorePermission(): Promise<CorePermission> {
  return invoke<CorePermission>('ensure_core_permission', {})
}
