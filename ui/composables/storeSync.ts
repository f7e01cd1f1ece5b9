// Keeping this window's store in step with the others, and mirroring the connection settings
// into `lanvora/config.json` when `createConfigInLanvora` is set.
import { useEventListener } from '@vueuse/core'
import { debounce } from 'lodash-es'
import { onScopeDispose } from 'vue'
import { PERSIST_KEY } from '~/logic/settings'
import { normaliseExtraServers, uiConfigFileText, UI_CONFIG_PATH, type ExtraServers } from '~/logic/uiConfigFile'
import { BaseDirectory, writeTextFileAtomic } from '~/platform/fs'
import { useMainStore } from '~/stores/main'
import { notify } from './message'

export const UI_CONFIG_WRITE_DELAY_MS = 600
// The file holds the room password in clear (the core reads it): for its owner's eyes only.
const UI_CONFIG_MODE = 0o600

// The servers `lanvora/config.json` held when the main window started. Every window that writes
// the file adds them, so each writes the same content and the last write loses none of them.
export const FILE_SERVERS_KEY = 'lanvora-config-json-servers'

/** Keeps the file's servers for every window's writer (the main window, at start). */
export function shareFileServers(servers: readonly string[]): void {
  try {
    window.localStorage.setItem(FILE_SERVERS_KEY, JSON.stringify(servers))
  }
  catch (err) {
    console.error(err)
  }
}

/** The file's servers that the main window kept; none when it kept none or they cannot be read. */
export function sharedFileServers(): string[] {
  try {
    const list: unknown = JSON.parse(window.localStorage.getItem(FILE_SERVERS_KEY) ?? '[]')
    return Array.isArray(list) ? list.filter((s): s is string => typeof s === 'string') : []
  }
  catch {
    return []
  }
}

/**
 * Writes `lanvora/config.json` now, with `extra` and the file's servers kept at start; a failure
 * is logged and shown, the store is untouched.
 */
export async function writeUiConfigFile(extra?: ExtraServers): Promise<void> {
  try {
    const store = useMainStore()
    const servers = [...normaliseExtraServers(extra), ...sharedFileServers()]
    const text = uiConfigFileText(store.config as unknown as Record<string, unknown>, store.basePeers, servers)
    await writeTextFileAtomic(UI_CONFIG_PATH, text, { baseDir: BaseDirectory.Resource, mode: UI_CONFIG_MODE })
  }
  catch (err) {
    console.error(err)
    notify.error('更新config.json失败')
  }
}

/**
 * Writes the file 600 ms after the last call, with that call's extra servers, if
 * `createConfigInLanvora` is set by then.
 */
export const scheduleUiConfigWrite = debounce((extra?: ExtraServers): void => {
  if (useMainStore().createConfigInLanvora) void writeUiConfigFile(extra)
}, UI_CONFIG_WRITE_DELAY_MS)

/**
 * Follows other windows' changes for the life of the calling page: on every storage event the
 * store re-reads its record, the settings file is scheduled, then `pageCallback` runs.
 */
export function listenStoreChanges(pageCallback?: () => unknown, extraServerSource?: () => ExtraServers): void {
  const store = useMainStore()
  useEventListener(window, 'storage', async (event: StorageEvent) => {
    // Only the store's own record (or a cleared storage) can change what $hydrate reads.
    if (event.key === PERSIST_KEY || event.key === null) store.$hydrate()
    scheduleUiConfigWrite(typeof extraServerSource === 'function' ? extraServerSource() : undefined)
    if (typeof pageCallback === 'function') {
      try {
        await pageCallback()
      }
      catch (err) {
        console.error(err)
      }
    }
  })
  onScopeDispose(() => console.log('取消监听'))
}
