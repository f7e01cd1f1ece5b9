// One core program run by the main page, the client or the relay server: its start with an
// argument list, its process id, its lines kept masked in a bounded log, its stop, and its end.
// A stop asked for is no news: only a core that ends by itself is reported.
import { createEventHook } from '@vueuse/core'
import { onScopeDispose, ref } from 'vue'
import { coreEndNotice } from '~/logic/coreEnd'
import { LogRing, lineMasker } from '~/logic/coreLog'
import { isDeviceRefusal } from '~/logic/corePermission'
import { isErrorLine } from '~/logic/logLines'
import { CoreEvent, runCommand, stopCommand, type CoreExit } from '~/platform/coreControl'
import { withPermissionHint } from '~/composables/corePermission'
import { subscribe, type Remover } from '~/composables/subscription'

/** The native events of one kind of core, and how it is started. */
export interface CoreKind {
  pid: CoreEvent
  output: CoreEvent
  exit: CoreEvent
  isServer: boolean
}

export const CLIENT_CORE: CoreKind = {
  pid: CoreEvent.CorePid, output: CoreEvent.CommandOutput, exit: CoreEvent.CommandExit, isServer: false,
}
export const SERVER_CORE: CoreKind = {
  pid: CoreEvent.ServerPid, output: CoreEvent.ServerCommandOutput, exit: CoreEvent.ServerCommandExit, isServer: true,
}

/** One start of a core: how its lines are masked, and its last line that reads as an error. */
export interface Run {
  mask: (line: string) => string
  lastError: string
  /** It said it could not create its virtual device. */
  deviceRefused?: boolean
}

const newRun = (args: readonly string[]): Run => ({ mask: lineMasker(args), lastError: '' })

/** An end of the run: the one whose id came, or a start that failed before any id. */
const isThisRun = (exit: CoreExit | null | undefined, pid: number | null) =>
  !!exit && typeof exit.pid === 'number' && (exit.pid === 0 ? pid === null && !!exit.error : exit.pid === pid)

const isPid = (id: unknown): id is number => typeof id === 'number' && id !== 0

export function useCoreRun(kind: CoreKind) {
  // The log lives outside reactive state: a core may write thousands of lines a second, and only
  // the pushes read it.
  const log = new LogRing()
  /** The process id as last reported; none before it comes and after a stop or an end. */
  const pid = ref<number | null>(null)
  const lines = createEventHook<string>()
  const ended = createEventHook<string>()
  let run = newRun([])
  let offPid: Remover | undefined
  let offRun: Remover[] = []

  function addLine(line: string) {
    const kept = run.mask(line)
    log.push(kept)
    // The first line is the echo of the arguments, whatever it holds.
    if (log.size > 1) {
      if (isErrorLine(kept)) run.lastError = kept
      if (!run.deviceRefused && isDeviceRefusal(kept)) run.deviceRefused = true
    }
  }

  function dropRunListeners() {
    offRun.forEach(off => off())
    offRun = []
  }

  function follow() {
    dropRunListeners()
    offRun = [
      subscribe<string | null>(kind.output, (line) => {
        const text = line ?? ''
        lines.trigger(text)
        addLine(text)
      }),
      subscribe<CoreExit>(kind.exit, (exit) => {
        if (!isThisRun(exit, pid.value)) return
        dropRunListeners()
        pid.value = null
        const message = coreEndNotice(exit, run.lastError)
        if (run.deviceRefused) void withPermissionHint(message).then(text => ended.trigger(text))
        else ended.trigger(message)
      }),
    ]
  }

  /** Follows the process ids for the life of the page. */
  function listenPid() {
    offPid?.()
    offPid = subscribe<number>(kind.pid, (id) => { if (isPid(id)) pid.value = id })
  }

  /** Removes the run's listeners at once: nothing the core still sends counts from here on. */
  function unfollow() {
    dropRunListeners()
  }

  /** Removes the run's listeners at once, stops the core by its id and forgets the id. */
  async function stop() {
    dropRunListeners()
    const id = pid.value
    pid.value = null
    await stopCommand(id).catch(e => console.error(e))
  }

  /** Stops a core still known, then starts one with `args` on an emptied log. */
  async function start(args: string[]) {
    log.clear()
    await stop()
    run = newRun(args)
    follow()
    await runCommand(args, kind.isServer)
  }

  onScopeDispose(() => {
    dropRunListeners()
    offPid?.()
  })

  return {
    log,
    pid,
    start,
    stop,
    unfollow,
    listenPid,
    /** Each line of the current run, before it is logged. */
    onLine: lines.on,
    /** The current run ended by itself; with why, as the window says it. */
    onEnded: ended.on,
  }
}

export type CoreRun = ReturnType<typeof useCoreRun>
