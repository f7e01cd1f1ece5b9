import { flushPromises } from '@vue/test-utils'
import { afterEach, describe, expect, it } from 'vitest'
import LogPage from '~/pages/log.vue'
import { cleanupPage, mountPage } from './mountPage'

afterEach(cleanupPage)

describe('log page', () => {
  it('waits for the log, then shows each line in its colour as text', async () => {
    const { wrapper, ipc } = await mountPage(LogPage, { label: 'log' })
    expect(wrapper.text()).toContain("等待日志中，请先'启动联机'...")
    expect(wrapper.find('.copy-all').exists()).toBe(false)
    ipc.emit('logs', 'echo args\nConnection failed\n\nWARN <x-evil>x</x-evil>\nnew peer connection added\nplain\n')
    await flushPromises()
    const lines = wrapper.findAll('.log-text')
    expect(lines.map(l => [l.text(), l.classes().find(c => c.startsWith('el-text--'))])).toEqual([
      ['echo args', 'el-text--primary'],
      ['Connection failed', 'el-text--danger'],
      ['WARN <x-evil>x</x-evil>', 'el-text--warning'],
      ['new peer connection added', 'el-text--primary'],
      ['plain', 'el-text--info'],
    ])
    expect(wrapper.find('x-evil').exists()).toBe(false)
    expect(wrapper.find('.copy-all').exists()).toBe(true)
  })
})
