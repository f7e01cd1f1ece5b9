// The autostart entry that starts the launcher at logon (hidden, with --task-auto-start).
import { invoke } from './ipc'

/** Registers (true) or removes (false) the autostart entry. */
export function spawnAutostart(enabled: boolean): Promise<null> {
  return invoke<null>('spawn_autostart', { enabled })
}

export const autostartIsEnabled = () => invoke<boolean>('autostart_is_enabled')
