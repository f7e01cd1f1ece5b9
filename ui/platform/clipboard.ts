// Plain text on the system clipboard.
import { invoke } from './ipc'

export const writeText = (text: string) => invoke<void>('clipboard:write_text', { text })
