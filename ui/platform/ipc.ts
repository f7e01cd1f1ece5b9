// Client of the native bridge that the launcher injects into its own pages as `window.__ipc`.
// Every other module of the interface reaches the native side through these two functions.

export interface IpcEvent<T = unknown> {
  event: string
  payload: T
}

export type UnlistenFn = () => void

/** Command arguments: a JSON object, or raw bytes for the commands that take a body. */
export type InvokeArgs = Record<string, unknown> | ArrayBuffer | Uint8Array

export interface NativeBridge {
  invoke(name: string, args: InvokeArgs): Promise<unknown>
  listen(event: string, handler: (event: IpcEvent<unknown>) => void): UnlistenFn
}

declare global {
  interface Window {
    __ipc?: NativeBridge
  }
}

export const BRIDGE_MISSING = 'native bridge unavailable: window.__ipc is not defined (the page is not running inside the launcher)'

function bridge(): NativeBridge | undefined {
  return typeof window === 'undefined' ? undefined : window.__ipc
}

/**
 * Calls the native command or plug-in operation `name`. Resolves with its JSON result; rejects
 * with the error text the native side answered (for example "Command X not found").
 */
export function invoke<T = unknown>(name: string, args: InvokeArgs = {}): Promise<T> {
  const ipc = bridge()
  // Rejected like any failed command, so callers handle a missing bridge the same way.
  if (!ipc) return Promise.reject(BRIDGE_MISSING)
  return ipc.invoke(name, args) as Promise<T>
}

/**
 * Registers `handler` for the native event `event`; the handler receives `{ event, payload }`.
 * Returns the function that removes it again.
 */
export function listen<T = unknown>(event: string, handler: (event: IpcEvent<T>) => void): UnlistenFn {
  const ipc = bridge()
  if (!ipc) throw new Error(BRIDGE_MISSING)
  return ipc.listen(event, handler as (event: IpcEvent<unknown>) => void)
}
