// The installed core's version, the core releases on offer and their installation with a progress
// bar, and the notice of a newer launcher.
import { computed, onScopeDispose, reactive, ref } from 'vue'
import {
  checkSelectedCore, coreUpdateAvailable as updateAvailable, installableRows, installFailedMessage,
  lookupFailedMessage, progressPercent, releaseOptionValue, writeFailedMessage, type ReleaseAssetRow,
} from '~/logic/coreReleases'
import { failureReason, latestWins } from '~/logic/helpers'
import { launcherUpdateAvailable as launcherNewer, shownCoreVersion } from '~/logic/versions'
import { CoreEvent, downloadLanvoraZip, fetchGameReleases, fetchLanvoraList, getCoreVersion, type DownloadProgress } from '~/platform/coreControl'
import { BaseDirectory, mkdir } from '~/platform/fs'
import { checkCorePermission } from '~/composables/corePermission'
import { openProgramFolder } from '~/composables/folders'
import { notify } from '~/composables/message'
import { subscribe, type Remover } from '~/composables/subscription'
import type { Connection } from '~/composables/useConnection'
import { useMainStore } from '~/stores/main'

const CACHE_DIR = 'lanvora/cache/'

export function useCoreManager({ stopConnection }: Pick<Connection, 'stopConnection'>) {
  const store = useMainStore()
  const coreVersion = ref('-')
  const releaseList = ref<ReleaseAssetRow[]>([])
  const update = ref(false)
  // `failure`: why the last look-up of the releases failed, "" after one that answered.
  const dialog = reactive({ visible: false, loading: false, data: '', failure: '' })
  const progress = reactive({ percent: 0, sum: 0 })
  let progressListeners: Remover[] = []

  const coreUpdateAvailable = computed(() => updateAvailable(coreVersion.value, releaseList.value))
  const launcherUpdateAvailable = computed(() => launcherNewer(store.latestTagName))
  const releaseOptions = computed(() => releaseList.value.map(r => ({ label: r[0], value: releaseOptionValue(r) })))

  async function refreshCoreVersion(showFailure = false) {
    const answer = await getCoreVersion().catch((e) => { console.error(e); return '' })
    if (!answer && showFailure) notify.error('获取失败')
    coreVersion.value = shownCoreVersion(answer ?? '')
  }

  const beginLookup = latestWins()
  /** Looks the releases up; a failure is kept for the window, and announced unless `quiet`. */
  async function fetchCoreReleases({ quiet = false } = {}) {
    const isLatest = beginLookup()
    dialog.loading = true
    try {
      const rows = installableRows(await fetchLanvoraList())
      if (!isLatest()) return
      releaseList.value = rows
      dialog.failure = ''
    } catch (e) {
      // Offline at start is expected: a warning, which the log's error level leaves out.
      console[quiet ? 'warn' : 'error']('内核列表获取失败:', e)
      if (!isLatest()) return
      dialog.failure = failureReason(e)
      if (!quiet) notify.error(lookupFailedMessage(dialog.failure))
    } finally {
      if (isLatest()) dialog.loading = false
    }
  }

  function openCoreManager() {
    dialog.visible = true
  }

  function followProgress() {
    progressListeners.forEach(off => off())
    progressListeners = [
      subscribe<DownloadProgress>(CoreEvent.DownloadProgress, (p) => {
        if (!Array.isArray(p)) return
        progress.sum += Number(p[0]) || 0
        progress.percent = progressPercent(progress.sum, Number(p[1]))
      }),
      subscribe<string>(CoreEvent.DownloadProgressError, (reason) => {
        update.value = false
        progress.percent = 0
        progress.sum = 0
        notify.error(writeFailedMessage(reason))
      }),
    ]
  }

  async function installSelectedCore() {
    if (!dialog.data) {
      notify.error(dialog.failure && releaseList.value.length === 0 ? lookupFailedMessage(dialog.failure) : '请选择一个内核')
      return
    }
    progress.percent = 0
    progress.sum = 0
    update.value = true
    try {
      await refreshCoreVersion()
      const choice = checkSelectedCore(dialog.data, coreVersion.value, store.githubFastUrl)
      notify[choice.install ? 'success' : choice.level](choice.message)
      if (choice.install) {
        await stopConnection()
        followProgress()
        await downloadLanvoraZip(choice.url, choice.fileName)
        // A new core file holds no capability: it is asked for again.
        await checkCorePermission()
      }
    } catch (e) {
      // A download that was refused or cut short, or a zip that did not unpack.
      console.error('内核安装失败:', e)
      notify.error(installFailedMessage(e, store.githubFastUrl))
    } finally {
      // Whatever happened, the window shows the core that is in place now.
      await refreshCoreVersion()
      update.value = false
    }
  }

  async function openCoreCacheFolder() {
    await mkdir(CACHE_DIR, { baseDir: BaseDirectory.Resource, recursive: true }).catch(() => {})
    await openProgramFolder(CACHE_DIR)
  }

  async function checkLauncherUpdate() {
    if (launcherUpdateAvailable.value) return
    const answer = await fetchGameReleases().catch((e) => { console.error(e); return ['', ''] })
    store.latestTagName = typeof answer?.[0] === 'string' ? answer[0] : ''
  }

  onScopeDispose(() => progressListeners.forEach(off => off()))

  return {
    coreVersion, releaseList, update, dialog, progress, releaseOptions,
    coreUpdateAvailable, launcherUpdateAvailable,
    refreshCoreVersion, fetchCoreReleases, openCoreManager, installSelectedCore, openCoreCacheFolder, checkLauncherUpdate,
  }
}
