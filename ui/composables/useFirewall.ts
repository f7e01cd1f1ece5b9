// The firewall's state for its three profiles, and switching it off.
import { ref } from 'vue'
import { latestWins } from '~/logic/helpers'
import { readFirewallState, runFailure, type FirewallState } from '~/logic/netshReaders'
import { notify } from '~/composables/message'
import { runSystemProgram } from '~/composables/systemProgram'

export function useFirewall() {
  const state = ref<FirewallState>({ domain: false, public: false, dedicated: false })

  // Only the newest reading writes the state.
  const beginRead = latestWins()
  async function readState() {
    const isLatest = beginRead()
    try {
      const out = await runSystemProgram('netsh', ['advfirewall', 'show', 'allprofiles', 'state'])
      const next = readFirewallState(out.stdout)
      if (isLatest()) state.value = next
    } catch (e) {
      console.error(e)
      notify.error('获取防火墙状态失败')
    }
  }

  async function switchOff() {
    try {
      const out = await runSystemProgram('netsh', ['advfirewall', 'set', 'allprofiles', 'state', 'off'])
      // A refused authorisation or a failed switch-off ends with a non-zero code: not a success.
      const failure = runFailure(out)
      if (failure === null) notify.success('关闭成功')
      else notify.error(`关闭失败${failure}`)
    } catch (e) {
      console.error(e)
      notify.error(`关闭失败${e}`)
      return
    }
    await readState()
  }

  return { state, readState, switchOff }
}
