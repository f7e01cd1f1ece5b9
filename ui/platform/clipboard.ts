// Plain text on the system clipboard.
import { invoke } from './ipc'

export const writeText = (text: string) => invoke<void>('clipboard:write_text', { text })
export const readText = () => invoke<string>('clipboard:read_text', {})
export const clear = () => invoke<void>('clipboard:clear', {})
