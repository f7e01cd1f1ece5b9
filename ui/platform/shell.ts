// Programs of the granted execute and spawn lists, run by their entry names with an argument
// vector (never through a shell), and the system's default handler for addresses and files.
//
// Spawned programs report to the window that started them through the native event
// "shell-child", one per output line and one at the end:
//   { pid, kind: 'stdout' | 'stderr', line }     a line without its line end
//   { pid, kind: 'terminated', code, signal }    code when it exited by itself, else signal
// `Command.spawn` listens before it starts the program and hands the events of its own child to
// the handlers registered with `on`.
import { invoke, listen, type IpcEvent } from './ipc'

const SHELL_CHILD_EVENT = 'shell-child'

export interface ExecuteOutput {
  code: number | null
  signal: number | null
  stdout: string
  stderr: string
}

export interface CommandOptions {
  /** Encoding of the program's output ("gb2312", "GBK", ...); UTF-8 when none is named. */
  encoding?: string
}

export interface TerminatedPayload {
  code: number | null
  signal: number | null
}

type ChildEvent =
  | { pid: number; kind: 'stdout' | 'stderr'; line: string }
  | ({ pid: number; kind: 'terminated' } & TerminatedPayload)

export interface Child {
  pid: number
}

type Handlers = {
  stdout: ((line: string) => void)[]
  stderr: ((line: string) => void)[]
  close: ((end: TerminatedPayload) => void)[]
}

export class Command {
  private readonly handlers: Handlers = { stdout: [], stderr: [], close: [] }

  constructor(
    readonly program: string,
    readonly args: string[] = [],
    readonly options: CommandOptions = {},
  ) {}

  static create(program: string, args: string[] = [], options: CommandOptions = {}): Command {
    return new Command(program, args, options)
  }

  private request() {
    const r: Record<string, unknown> = { program: this.program, args: this.args }
    if (this.options.encoding !== undefined) r.encoding = this.options.encoding
    return r
  }

  /** Runs the program to its end. Rejects with the refusal text or when it cannot be started. */
  execute(): Promise<ExecuteOutput> {
    return invoke<ExecuteOutput>('shell:execute', this.request())
  }

  on(kind: 'stdout' | 'stderr', handler: (line: string) => void): this
  on(kind: 'close', handler: (end: TerminatedPayload) => void): this
  on(kind: keyof Handlers, handler: (arg: never) => void): this {
    ;(this.handlers[kind] as unknown[]).push(handler)
    return this
  }

  /** Starts the program; resolves once it runs. */
  async spawn(): Promise<Child> {
    let pid: number | undefined
    const early: ChildEvent[] = [] // events that came before the pid was known
    const deliver = (e: ChildEvent) => {
      if (e.kind === 'terminated') {
        unlisten()
        this.handlers.close.forEach(h => h({ code: e.code, signal: e.signal }))
      } else {
        this.handlers[e.kind].forEach(h => h(e.line))
      }
    }
    const unlisten = listen<ChildEvent>(SHELL_CHILD_EVENT, ({ payload }: IpcEvent<ChildEvent>) => {
      if (pid === undefined) early.push(payload)
      else if (payload.pid === pid) deliver(payload)
    })
    try {
      const child = await invoke<Child>('shell:spawn', this.request())
      pid = child.pid
      early.filter(e => e.pid === pid).forEach(deliver)
      return child
    } catch (e) {
      unlisten()
      throw e
    }
  }
}

/**
 * Hands `target` to the system's default handler: an address beginning with "mailto:", "tel:",
 * "http://" or "https://" followed by a letter, digit or "_", or the absolute path of an existing
 * local file (an executable file is started directly, in its own folder).
 */
export function open(target: string): Promise<void> {
  return invoke<void>('shell:open', { path: target })
}
