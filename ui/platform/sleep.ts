// The launcher's commands that keep the system and display awake; both answer false on failure.
import { invoke } from './ipc'

export const preventSleep = () => invoke<boolean>('prevent_sleep', {})
export const allowSleep = () => invoke<boolean>('allow_sleep', {})
