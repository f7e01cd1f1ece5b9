// Test helpers shared by the page and composable tests: a fake native bridge that answers from a
// table, and one mount factory with a fresh pinia (persistence plug-in installed, as in the app),
// Element Plus installed with its heavy parts stubbed.
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import ElementPlus from 'element-plus'
import { createPinia, setActivePinia, type Pinia } from 'pinia'
import { createPersistedState } from 'pinia-plugin-persistedstate'
import { vi } from 'vitest'
import { createApp, type Component } from 'vue'
import { PERSIST_KEY, PERSIST_KEY_TEMPLATE, type MainState } from '~/logic/settings'
import type { IpcEvent, NativeBridge } from '~/platform/ipc'
import { setSecretKey } from '~/platform/secret'
import { useMainStore } from '~/stores/main'
import { clearNotices } from './notices'

/** A fixed key for the room passwords in tests. */
export const TEST_KEY = Uint8Array.from({ length: 32 }, (_, i) => 0x40 + i)

/** An answer: a value, a function of the arguments, or an Error (the call rejects with its message). */
export type Answer = unknown | ((args: any) => unknown)
export type AnswerTable = Record<string, Answer>

export interface FakeBridge {
  bridge: NativeBridge
  invoke: ReturnType<typeof vi.fn>
  /** Every call as [name, args], in order. */
  calls: [string, any][]
  /** The names of the calls, in order. */
  names(): string[]
  /** The arguments of every call of `name`. */
  argsOf(name: string): any[]
  /** Delivers a native event to this page's handlers. */
  emit(event: string, payload?: unknown): void
  listeners(event: string): number
}

let nextListenId = 1
const DEFAULT_ANSWERS: AnswerTable = {
  'event:listen': () => nextListenId++,
  'event:unlisten': null,
  'event:emit': null,
  'event:emit_to': null,
  'log:log': null,
  'secret:get_key': () => Array.from(TEST_KEY),
}

/**
 * Puts a fake `window.__ipc` in place for a window labelled `label`. Calls without an answer
 * reject with "Command <name> not found", as the native side answers an unknown name.
 */
export function fakeBridge(answers: AnswerTable = {}, label = 'main'): FakeBridge {
  const table = { ...DEFAULT_ANSWERS, ...answers }
  const handlers = new Map<string, Set<(e: IpcEvent<unknown>) => void>>()
  const calls: [string, any][] = []
  const invoke = vi.fn(async (name: string, args: any) => {
    calls.push([name, args])
    if (!(name in table)) throw `Command ${name} not found`
    const answer = table[name]
    const value = typeof answer === 'function' ? await (answer as (a: any) => unknown)(args) : answer
    if (value instanceof Error) throw value.message
    return value
  })
  const bridge: NativeBridge = {
    invoke,
    listen: vi.fn((event: string, handler: (e: IpcEvent<unknown>) => void) => {
      if (!handlers.has(event)) handlers.set(event, new Set())
      handlers.get(event)!.add(handler)
      return () => handlers.get(event)!.delete(handler)
    }),
  }
  window.__ipc = bridge
  Object.defineProperty(window, '__ipcWindow', { value: { label }, configurable: true })
  return {
    bridge,
    invoke,
    calls,
    names: () => calls.map(c => c[0]),
    argsOf: name => calls.filter(c => c[0] === name).map(c => c[1]),
    emit: (event, payload) => handlers.get(event)?.forEach(h => h({ event, payload })),
    listeners: event => handlers.get(event)?.size ?? 0,
  }
}

/** A fresh pinia with the persistence plug-in under the app's key template, installed and active. */
export function freshPinia(): Pinia {
  const pinia = createPinia()
  pinia.use(createPersistedState({ key: id => PERSIST_KEY_TEMPLATE.replace('%id', id) }))
  // Pinia applies plug-ins only once it is installed in an app.
  createApp({}).use(pinia)
  setActivePinia(pinia)
  return pinia
}

type DeepPartial<T> = { [K in keyof T]?: T[K] extends object ? (T[K] extends unknown[] ? T[K] : DeepPartial<T[K]>) : T[K] }

export interface MountOptions {
  answers?: AnswerTable
  /** The window's label (default "main"). */
  label?: string
  /** Text stored under "__kzp_persisted_main" before the store is created (hydrated from). */
  record?: string
  /** Merged into the store after it is created (written to the record like any change). */
  state?: DeepPartial<MainState>
  props?: Record<string, unknown>
  stubs?: Record<string, unknown>
  /** Resolve the page's start-up calls before returning (default true). */
  settle?: boolean
}

const HEAVY_STUBS = {
  ElTable: true,
  ElTableColumn: true,
  ElTooltip: true,
  ElPopover: true,
  teleport: true,
}

export interface MountedPage {
  wrapper: VueWrapper
  ipc: FakeBridge
  store: ReturnType<typeof useMainStore>
  pinia: Pinia
}

/** Mounts `page` as its window would show it. Call `cleanupPage()` after each test. */
export async function mountPage(page: Component, options: MountOptions = {}): Promise<MountedPage> {
  const ipc = fakeBridge(options.answers, options.label)
  setSecretKey(TEST_KEY)
  window.localStorage.clear()
  if (options.record !== undefined) window.localStorage.setItem(PERSIST_KEY, options.record)
  const pinia = freshPinia()
  const store = useMainStore()
  if (options.state) store.$patch(options.state as Partial<MainState>)
  const wrapper = mount(page, {
    props: options.props,
    global: {
      plugins: [pinia, ElementPlus],
      stubs: { ...HEAVY_STUBS, ...options.stubs },
      renderStubDefaultSlot: true,
    },
    attachTo: document.body,
  })
  mounted.push(wrapper)
  if (options.settle !== false) await flushPromises()
  return { wrapper, ipc, store, pinia }
}

const mounted: VueWrapper[] = []

/** Unmounts what `mountPage` mounted, closes the notices shown and removes the fakes. */
export function cleanupPage(): void {
  while (mounted.length) mounted.pop()!.unmount()
  clearNotices()
  delete window.__ipc
  delete (window as { __ipcWindow?: unknown }).__ipcWindow
  setSecretKey(null)
  window.localStorage.clear()
}
