// Starting a program through ForceBindIP with the four settings the store keeps for it, and the
// adapters it can bind to.
import { storeToRefs } from 'pinia'
import { onMounted, ref, shallowRef } from 'vue'
import { forceBindArgs, forceBindFile, forceBindInputError, forceBindProgram, keptBindTarget, type AdapterEntry } from '~/logic/forceBind'
import { awaitTo } from '~/logic/helpers'
import { notify } from '~/composables/message'
import { thisPlatform } from '~/composables/systemProgram'
import { getNetworkAdapterGuids } from '~/platform/adapters'
import * as dialog from '~/platform/dialog'
import { BaseDirectory, exists } from '~/platform/fs'
import { Command } from '~/platform/shell'
import { useMainStore } from '~/stores/main'

export function useForceBind() {
  const store = useMainStore()
  const { forceBindIpBit, delayInjectDll, forceBindInput, forceBindFile: programPath } = storeToRefs(store)
  const adapters = shallowRef<AdapterEntry[]>([])
  const starting = ref(false)

  async function refreshAdapters() {
    const [err, list] = await awaitTo(getNetworkAdapterGuids())
    if (err) console.error('网卡列表获取失败:', err)
    adapters.value = Array.isArray(list) ? list : []
    forceBindInput.value = keptBindTarget(forceBindInput.value, adapters.value)
  }
  onMounted(refreshAdapters)

  async function browse() {
    const [, picked] = await awaitTo(dialog.open({}))
    if (typeof picked === 'string') programPath.value = picked
    else notify.error('获取文件路径失败')
  }

  async function start() {
    const inputError = forceBindInputError(forceBindInput.value, programPath.value)
    if (inputError) {
      notify.error(inputError)
      return
    }
    const program = forceBindProgram(forceBindIpBit.value)
    const file = forceBindFile(program, thisPlatform())
    const [, there] = file === null ? [null, false] : await awaitTo(exists(file, { baseDir: BaseDirectory.Resource }))
    if (!there) {
      notify.error('forcebindIP文件不存在')
      return
    }
    starting.value = true
    const args = forceBindArgs(delayInjectDll.value, forceBindInput.value, programPath.value)
    const [err] = await awaitTo(Command.create(program, args).spawn())
    starting.value = false
    if (err) {
      console.error(err)
      notify.error('forcebindIP启动发生未知错误')
    }
  }

  return { forceBindIpBit, delayInjectDll, forceBindInput, programPath, adapters, starting, refreshAdapters, browse, start }
}
