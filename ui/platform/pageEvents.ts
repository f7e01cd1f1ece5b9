// Events the interface's windows send each other, with their payloads.

export enum PageEvent {
  /** To `log`: the client log (string). */
  Logs = 'logs',
  /** To `cidr`: whether the client core is started (boolean). */
  Route = 'route',
  /** To `server`: ServerLogsPayload. */
  ServerLogs = 'server_logs',
  /** From `server` to `main`: StartStopServerPayload. */
  StartStopServer = 'startStopServer',
}

export interface ServerLogsPayload {
  log: string
  threadId: number | null
}

export interface StartStopServerPayload {
  args: string[]
}
