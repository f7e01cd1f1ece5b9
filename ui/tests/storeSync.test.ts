import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, nextTick } from 'vue'
import { PERSIST_KEY } from '~/logic/settings'
import { notify } from '~/composables/message'
import { FILE_SERVERS_KEY, listenStoreChanges, shareFileServers, writeUiConfigFile } from '~/composables/storeSync'
import { cleanupPage, mountPage, type AnswerTable } from './mountPage'

const FS_OK: AnswerTable = { 'fs:write_text_file': null, 'fs:rename': null, 'fs:remove': null }

function listener(callback?: () => unknown, extra?: () => string[]) {
  return defineComponent({
    setup() {
      listenStoreChanges(callback, extra)
      return () => null
    },
  })
}

function storageEvent(key = PERSIST_KEY) {
  window.dispatchEvent(new StorageEvent('storage', { key, storageArea: window.localStorage }))
}

const writes = (ipc: { argsOf(n: string): any[] }) => ipc.argsOf('fs:write_text_file')

afterEach(() => {
  vi.useRealTimers()
  vi.restoreAllMocks()
  cleanupPage()
})

describe('listenStoreChanges', () => {
  let extraCalls = 0
  beforeEach(() => {
    extraCalls = 0
  })

  it('takes another window\'s record, then writes the file once, 600 ms after the last event', async () => {
    const callback = vi.fn()
    const { ipc, store } = await mountPage(listener(callback, () => [`extra${++extraCalls}:1`]), {
      answers: FS_OK,
      state: { createConfigInLanvora: true, basePeers: ['a:1', 'extra2:1'], config: { serverUrl: ['a:1'] } },
    })
    vi.useFakeTimers()
    const record = JSON.parse(window.localStorage.getItem(PERSIST_KEY)!)
    record.config.hostname = '另一窗口'
    window.localStorage.setItem(PERSIST_KEY, JSON.stringify(record))
    storageEvent()
    expect(store.config.hostname).toBe('另一窗口')
    await vi.advanceTimersByTimeAsync(500)
    storageEvent('vueuse-color-scheme') // any key counts
    await vi.advanceTimersByTimeAsync(599)
    expect(writes(ipc)).toHaveLength(0)
    await vi.advanceTimersByTimeAsync(1)
    expect(writes(ipc)).toHaveLength(1)
    expect(callback).toHaveBeenCalledTimes(2)

    const [write] = writes(ipc)
    expect(write).toMatchObject({ baseDir: 'resource', mode: 0o600, createNew: true })
    expect(write.path).toMatch(/^lanvora\/\.[0-9a-f]{12}\.tmp$/)
    expect(JSON.parse(write.contents)).toMatchObject({ serverUrl: ['a:1', 'extra2:1'], hostname: '另一窗口' })
    expect(ipc.argsOf('fs:rename')).toEqual([{ oldPath: write.path, newPath: 'lanvora/config.json', oldPathBaseDir: 'resource', newPathBaseDir: 'resource' }])
  })

  it('writes nothing when the setting is switched off before the delay ends', async () => {
    const { ipc, store } = await mountPage(listener(), { answers: FS_OK, state: { createConfigInLanvora: true } })
    vi.useFakeTimers()
    storageEvent()
    store.createConfigInLanvora = false
    await vi.advanceTimersByTimeAsync(1000)
    expect(writes(ipc)).toHaveLength(0)
  })

  it('stops listening when its page goes', async () => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => {})
    const { wrapper, ipc } = await mountPage(listener(), { answers: FS_OK, state: { createConfigInLanvora: true } })
    wrapper.unmount()
    expect(log).toHaveBeenCalledWith('取消监听')
    vi.useFakeTimers()
    storageEvent()
    await vi.advanceTimersByTimeAsync(1000)
    expect(writes(ipc)).toHaveLength(0)
  })
})

describe('writeUiConfigFile', () => {
  it('writes the same content in every window: a child window keeps the servers the file held at start', async () => {
    const { ipc } = await mountPage(listener(), {
      label: 'nodesList',
      answers: FS_OK,
      state: { createConfigInLanvora: true, basePeers: ['a:1', 'file:1', 'gone:1'], config: { serverUrl: ['a:1'] } },
    })
    // The main window kept the file's servers at its start ("gone:1" is no longer offered).
    shareFileServers(['file:1', 'gone:1'])
    vi.useFakeTimers()
    storageEvent()
    await vi.advanceTimersByTimeAsync(600)
    const [child] = writes(ipc)
    expect(JSON.parse(child.contents).serverUrl).toEqual(['a:1', 'file:1', 'gone:1'])
    // The main window passes the same servers itself: the same text.
    await writeUiConfigFile(['file:1', 'gone:1'])
    expect(writes(ipc)[1].contents).toBe(child.contents)
  })

  it.each([
    ['nothing kept', null],
    ['a damaged record', '{"x'],
    ['not a list', '"file:1"'],
  ])('adds no servers for %s', async (_, kept) => {
    const { ipc } = await mountPage(listener(), { answers: FS_OK, state: { basePeers: ['a:1', 'file:1'], config: { serverUrl: ['a:1'] } } })
    if (kept !== null) window.localStorage.setItem(FILE_SERVERS_KEY, kept)
    await writeUiConfigFile()
    expect(JSON.parse(writes(ipc)[0].contents).serverUrl).toEqual(['a:1'])
  })

  it.each([
    ['the folder is missing', { 'fs:write_text_file': new Error('failed to open file lanvora/x: No such file or directory (os error 2)') }, 0],
    ['the rename fails', { ...FS_OK, 'fs:rename': new Error('failed to rename') }, 1],
  ])('reports a failure when %s and leaves no temporary file', async (_, answers, removes) => {
    const shown = vi.spyOn(notify, 'error').mockImplementation(() => {})
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {})
    const { ipc } = await mountPage(listener(), { answers: answers as AnswerTable })
    await writeUiConfigFile('a:1')
    await nextTick()
    expect(shown).toHaveBeenCalledWith('更新config.json失败')
    expect(logged).toHaveBeenCalled()
    expect(ipc.argsOf('fs:remove')).toHaveLength(removes)
  })
})
