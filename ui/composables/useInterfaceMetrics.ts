// The IPv4 interfaces as netsh lists them, and setting one interface's metric.
import { nextTick, ref, shallowRef } from 'vue'
import { latestWins } from '~/logic/helpers'
import { metricProblem } from '~/logic/inputRules'
import { readInterfaceTable, runFailure, type InterfaceRow } from '~/logic/netshReaders'
import { notify } from '~/composables/message'
import { runSystemProgram } from '~/composables/systemProgram'

export function useInterfaceMetrics() {
  const interfaces = shallowRef<InterfaceRow[]>([])
  const chosen = ref({ name: '', metric: '' })
  const metricField = ref<{ focus: () => void }>()

  // Only the newest reading writes the list.
  const beginRead = latestWins()
  async function readInterfaces() {
    const isLatest = beginRead()
    try {
      const out = await runSystemProgram('netsh', ['interface', 'ipv4', 'show', 'interface'])
      if (isLatest()) interfaces.value = readInterfaceTable(out.stdout)
    } catch (e) {
      console.error(e)
      notify.error('网卡获取失败')
    }
  }

  async function choose(row: InterfaceRow) {
    chosen.value = { name: row.name, metric: row.metric }
    await nextTick()
    metricField.value?.focus()
  }

  // The grant admits only 1 to 4 decimal digits; the field says so before anything runs, and a
  // 0 that the grant would pass is refused too.
  async function saveMetric() {
    const { name } = chosen.value
    if (name === '') return
    const metric = chosen.value.metric.trim()
    const problem = metricProblem(metric)
    if (problem !== null) {
      notify.error(problem)
      return
    }
    try {
      const out = await runSystemProgram('netsh', ['interface', 'ipv4', 'set', 'interface', name, 'metric=', metric])
      // A run that failed (no right to change routes) is not reported as done.
      const failure = runFailure(out)
      if (failure === null) notify.success('设置成功')
      else notify.error(`设置失败${failure}`)
    } catch (e) {
      console.error(e)
      return
    }
    await readInterfaces()
  }

  return { interfaces, chosen, metricField, readInterfaces, choose, saveMetric }
}
