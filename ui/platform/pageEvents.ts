// Events the interface's windows send each other, with their payloads.
import type { LogPush } from '~/logic/coreLog'

export enum PageEvent {
  /** To `log`: the client log's new lines (LogPush). */
  Logs = 'logs',
  /** To `cidr`: whether the client core is started (boolean). */
  Route = 'route',
  /** To `server`: ServerLogsPayload. */
  ServerLogs = 'server_logs',
  /** From `log` or `server` to `main`: LogsSincePayload, lines that window lacks. */
  LogsSince = 'logs_since',
  /** From `server` to `main`: StartStopServerPayload. */
  StartStopServer = 'startStopServer',
}

export interface ServerLogsPayload {
  log: LogPush
  /** The relay-server core's process id, or null while none runs (the field keeps the name the
   *  windows have always read it by). */
  threadId: number | null
  /** Once, after the relay-server core ended by itself: why. */
  ended?: string
}

/** The window `label` lacks the lines of its log from sequence number `from` on. */
export interface LogsSincePayload {
  label: 'log' | 'server'
  from: number
}

export interface StartStopServerPayload {
  args: string[]
}
