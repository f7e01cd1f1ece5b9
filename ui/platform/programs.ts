// Programs of the launcher's own environment.
import { invoke } from './ipc'

/** The program `name` (no folder in it) on the launcher's search path, as a full path; null when none. */
export function findProgramOnPath(name: string): Promise<string | null> {
  return invoke<string | null>('find_program_on_path', { name })
}
