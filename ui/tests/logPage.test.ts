import { flushPromises } from '@vue/test-utils'
import { afterEach, describe, expect, it } from 'vitest'
import LogPage from '~/pages/log.vue'
import { cleanupPage, mountPage } from './mountPage'

afterEach(cleanupPage)

const lines = (n: number, from = 0) => Array.from({ length: n }, (_, i) => `line ${from + i}`)

describe('log page', () => {
  it('waits for the log, then shows each line in its colour as text', async () => {
    const { wrapper, ipc } = await mountPage(LogPage, { label: 'log' })
    expect(wrapper.text()).toContain("等待日志中，请先'启动联机'...")
    expect(wrapper.find('.copy-all').exists()).toBe(false)
    ipc.emit('logs', { first: 0, from: 0, lines: ['echo args', 'Connection failed', '', 'WARN <x-evil>x</x-evil>', 'new peer connection added', 'plain'] })
    await flushPromises()
    const shown = wrapper.findAll('.log-text')
    expect(shown.map(l => [l.text(), l.classes().find(c => c.startsWith('el-text--'))])).toEqual([
      ['echo args', 'el-text--primary'],
      ['Connection failed', 'el-text--danger'],
      ['WARN <x-evil>x</x-evil>', 'el-text--warning'],
      ['new peer connection added', 'el-text--primary'],
      ['plain', 'el-text--info'],
    ])
    expect(wrapper.find('x-evil').exists()).toBe(false)
    expect(wrapper.find('.copy-all').exists()).toBe(true)
  })

  it('renders only the rows on screen and keeps them when the full log moves on', async () => {
    const { wrapper, ipc } = await mountPage(LogPage, { label: 'log' })
    ipc.emit('logs', { first: 0, from: 0, lines: lines(1000) })
    await flushPromises()
    const rows = () => wrapper.findAll('.log-line')
    expect(rows().length).toBeGreaterThan(0)
    expect(rows().length).toBeLessThan(100)
    const second = rows()[1].element
    expect(second.textContent).toBe('line 1')
    // One more line: the oldest goes, and the row of "line 1" is the same element, now first.
    ipc.emit('logs', { first: 1, from: 1000, lines: ['line 1000'] })
    await flushPromises()
    expect(rows()[0].element).toBe(second)
    expect(rows()[0].find('.log-text').classes()).toContain('el-text--primary')
  })

  it('shows one copy button, at the row under the pointer', async () => {
    const { wrapper, ipc } = await mountPage(LogPage, { label: 'log' })
    ipc.emit('logs', { first: 0, from: 0, lines: lines(3) })
    await flushPromises()
    expect(wrapper.findAll('.copy-line')).toHaveLength(0)
    await wrapper.findAll('.log-text')[2].trigger('mouseover')
    expect(wrapper.findAll('.copy-line')).toHaveLength(1)
    expect(wrapper.findAll('.log-line--hover').map(r => r.text())).toEqual(['line 2'])
  })
})
