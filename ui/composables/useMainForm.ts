// The actions of the main form: the server selection, the address copy, the IPv6 dialog and the
// autostart box.
import { isIPv6 } from 'is-ip'
import { reactive } from 'vue'
import { ipv4Copy } from '~/logic/addressCopy'
import { serverAddressProblem } from '~/logic/inputRules'
import { onServerSelectionChange as reselect, removeBasePeer as withoutPeer } from '~/logic/serverSelection'
import { autostartIsEnabled, spawnAutostart } from '~/platform/autostart'
import { copyText } from '~/composables/clipboardText'
import { confirmBox } from '~/composables/confirm'
import { notify } from '~/composables/message'
import type { Connection } from '~/composables/useConnection'
import { useMainStore } from '~/stores/main'

export function useMainForm({ state }: Pick<Connection, 'state'>) {
  const store = useMainStore()
  const ipv6Dialog = reactive({ visible: false })

  /**
   * Takes typed protocol prefixes to the protocol selection and typed servers into the offer. A
   * server the core could not read is dropped from the selection with a message, and a typed one
   * is not offered.
   */
  function onServerSelectionChange() {
    const offered = new Set(store.basePeers)
    const next = reselect({ serverUrl: store.config.serverUrl, protocol: store.config.protocol, basePeers: store.basePeers })
    const problems = new Map(next.serverUrl.map(s => [s, serverAddressProblem(s.replace(/\\/g, '/'))]))
    const refused = [...problems].find(([, p]) => p !== null)
    if (refused) notify.error(refused[1]!)
    const usable = (s: string) => !problems.get(s)
    store.config.serverUrl = next.serverUrl.filter(usable)
    store.config.protocol = next.protocol
    store.basePeers = next.basePeers.filter(s => offered.has(s) || usable(s))
  }

  function removeBasePeer(entry: string) {
    const next = withoutPeer(entry, store.config.serverUrl, store.basePeers)
    store.config.serverUrl = next.serverUrl
    store.basePeers = next.basePeers
  }

  async function copyAddress() {
    const ipv6 = store.config.ipv6.trim()
    if (ipv6) {
      const [err] = await confirmBox('检测到您填写了IPV6地址，是否复制IPV6地址？', '提示', { confirmText: '复制IPV6', cancelText: '复制IPV4' })
      if (!err) return copyText(ipv6)
    }
    const copy = ipv4Copy(store.config.ipv4, state.isStart, store.config.dhcp)
    if (!copy.ok) return notify.error(copy.message)
    return copyText(copy.text, copy.toast)
  }

  function openIpv6Dialog() {
    ipv6Dialog.visible = true
  }

  function confirmIpv6() {
    const ipv6 = (store.config.ipv6 ?? '').trim()
    store.config.ipv6 = ipv6
    if (ipv6 && !isIPv6(ipv6)) {
      notify.error('请输入正确的IPV6地址')
      return
    }
    ipv6Dialog.visible = false
  }

  async function toggleAutostart() {
    try {
      await spawnAutostart(!store.config.autoStart)
      store.config.autoStart = await autostartIsEnabled()
    } catch (e) {
      console.error(e)
    }
  }

  return { ipv6Dialog, onServerSelectionChange, removeBasePeer, copyAddress, openIpv6Dialog, confirmIpv6, toggleAutostart }
}
