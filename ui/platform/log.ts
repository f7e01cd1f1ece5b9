// Records of the interface for the native log, whose level filter decides what is written.
import { invoke } from './ipc'

export enum LogLevel {
  Trace = 1,
  Debug = 2,
  Info = 3,
  Warn = 4,
  Error = 5,
}

/**
 * The location of a stack frame as "function@file:line:column" ("<anonymous>" for a frame without
 * a name), from a V8 stack trace line such as "    at fn (http://x/app.js:3:4)".
 */
export function frameLocation(line: string | undefined): string | undefined {
  const m = line?.match(/^\s*at (?:(.*?) \()?(.*?):(\d+):(\d+)\)?\s*$/)
  if (!m) return undefined
  const name = m[1]?.replace(/^async /, '') || '<anonymous>'
  return `${name}@${m[2]}:${m[3]}:${m[4]}`
}

/** Sends one record; `location` names the code that made it. */
export function log(level: LogLevel, message: string, location?: string): Promise<void> {
  return invoke<void>('log:log', location === undefined ? { level, message } : { level, message, location })
}

// The fourth line of the trace made here is the frame of the code that called debug()...error().
function send(level: LogLevel, message: string): Promise<void> {
  return log(level, message, frameLocation(new Error().stack?.split('\n')[3]))
}

export function debug(message: string): Promise<void> {
  return send(LogLevel.Debug, message)
}
export function info(message: string): Promise<void> {
  return send(LogLevel.Info, message)
}
export function warn(message: string): Promise<void> {
  return send(LogLevel.Warn, message)
}
export function error(message: string): Promise<void> {
  return send(LogLevel.Error, message)
}
