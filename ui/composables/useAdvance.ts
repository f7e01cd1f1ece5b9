// The advanced options: the rules between the controls, the two folders it opens, and the offer
// to delete `lanvora/config.json` once another window switched its writing off.
import { storeToRefs } from 'pinia'
import { computed, ref } from 'vue'
import { clampMetric, DEV_NAME_MAX_LENGTH, disabledControls, KCP_QUIC_WARNING, limitLength, proxySwitched } from '~/logic/advanceRules'
import { awaitTo } from '~/logic/helpers'
import { fieldError, listenPortProblem } from '~/logic/inputRules'
import { UI_CONFIG_PATH } from '~/logic/uiConfigFile'
import { confirmDangerBox } from '~/composables/confirm'
import { openProgramFolder } from '~/composables/folders'
import { notify } from '~/composables/message'
import { listenStoreChanges } from '~/composables/storeSync'
import { BaseDirectory, exists, mkdir, remove } from '~/platform/fs'
import { useMainStore } from '~/stores/main'

const inProgram = { baseDir: BaseDirectory.Resource }

export function useAdvance() {
  const store = useMainStore()
  const { config, createConfigInLanvora } = storeToRefs(store)
  const listenerDialog = ref(false)
  const forwardDialog = ref(false)

  const disabled = computed(() => disabledControls(config.value))
  // A port the core could not read is refused when the room is joined; the field says so at once.
  const portError = computed(() => (disabled.value.port ? '' : fieldError(config.value.port, listenPortProblem)))

  function onKcpChange(on: boolean) {
    const r = proxySwitched(on, config.value.enableQuicProxy)
    if (r.warn) notify.warning(KCP_QUIC_WARNING)
    if (r.otherOff) config.value.enableQuicProxy = false
  }
  function onQuicChange(on: boolean) {
    const r = proxySwitched(on, config.value.enableKcpProxy)
    if (r.warn) notify.warning(KCP_QUIC_WARNING)
    if (r.otherOff) config.value.enableKcpProxy = false
  }

  const metric = computed({
    get: () => config.value.netCardMetricValue,
    set: (v: number | null | undefined) => (config.value.netCardMetricValue = clampMetric(v)),
  })
  const devNameValue = computed({
    get: () => config.value.devNameValue,
    set: (v: string) => (config.value.devNameValue = limitLength(v, DEV_NAME_MAX_LENGTH)),
  })

  async function openConfigFolder() {
    const [, there] = await awaitTo(exists('lanvora/', inProgram))
    if (there) await openProgramFolder('lanvora/')
    else notify.error('config.json的目录不存在')
  }

  async function openLogFolder() {
    const [, there] = await awaitTo(exists('lanvora/logs/', inProgram))
    if (!there) await awaitTo(mkdir('lanvora/logs/', { ...inProgram, recursive: true }))
    await openProgramFolder('lanvora/logs/')
  }

  // One question at a time: changes that arrive while it is open need no second one.
  let asking = false
  async function offerConfigDeletion() {
    if (asking || store.createConfigInLanvora) return
    const [, there] = await awaitTo(exists(UI_CONFIG_PATH, inProgram))
    if (!there || asking) return
    asking = true
    const [cancelled] = await confirmDangerBox('生成配置文件功能被关闭,是否删除本地config.json', '提示', {
      confirmText: '删除',
      cancelText: '保留',
    })
    asking = false
    if (cancelled) return
    const [err] = await awaitTo(remove(UI_CONFIG_PATH, inProgram))
    if (err) notify.error('删除失败，请打开目录手动删除')
  }
  listenStoreChanges(offerConfigDeletion)

  return {
    config,
    createConfigInLanvora,
    disabled,
    portError,
    metric,
    devNameValue,
    listenerDialog,
    forwardDialog,
    onKcpChange,
    onQuicChange,
    openConfigFolder,
    openLogFolder,
  }
}
