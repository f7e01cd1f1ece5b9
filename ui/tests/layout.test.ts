import { afterEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import CoreVersionTag from '~/components/CoreVersionTag.vue'
import { copyText } from '~/composables/clipboardText'
import { notify } from '~/composables/message'
import DefaultLayout from '~/layouts/default.vue'
import { cleanupPage, mountPage } from './mountPage'

afterEach(() => {
  vi.restoreAllMocks()
  cleanupPage()
})

const page = defineComponent({
  render: () => h(DefaultLayout, null, () => [
    h('button', { id: 'button' }, 'b'),
    h('input', { id: 'input', class: 'el-input__inner' }),
    h('textarea', { id: 'area', class: 'el-textarea__inner' }),
    h('div', { id: 'allowed', class: 'allow-contextmenu' }, [h('span', { id: 'inner' }, 'x')]),
  ]),
})

describe('layout default', () => {
  it.each([
    ['button', false],
    ['input', true],
    ['area', true],
    ['allowed', true],
    ['inner', false], // only the element itself counts
  ])('right click on #%s shows the web view menu: %s', async (id, shown) => {
    const { wrapper } = await mountPage(page)
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true })
    wrapper.find(`#${id}`).element.dispatchEvent(event)
    expect(event.defaultPrevented).toBe(!shown)
  })
})

describe('shared helpers', () => {
  it('CoreVersionTag reads 内核 >= version in the danger colour', async () => {
    const { wrapper } = await mountPage(CoreVersionTag, { props: { version: '2.4.0' } })
    expect(wrapper.text()).toBe('内核 >= 2.4.0')
    expect(wrapper.find('.el-tag.el-tag--danger').exists()).toBe(true)
  })

  it.each([
    ['success', null, undefined, ['success', '复制成功']],
    ['success with its own text', null, '已复制', ['success', '已复制']],
    ['failure', new Error('clipboard busy'), undefined, ['error', '复制失败']],
  ])('copyText: %s', async (_, answer, successText, [kind, text]) => {
    const shown = { success: vi.spyOn(notify, 'success').mockImplementation(() => {}), error: vi.spyOn(notify, 'error').mockImplementation(() => {}) }
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {})
    const { ipc } = await mountPage(page, { answers: { 'clipboard:write_text': answer } })
    await copyText('分享文本', successText)
    expect(ipc.argsOf('clipboard:write_text')).toEqual([{ text: '分享文本' }])
    expect(shown[kind as 'success' | 'error']).toHaveBeenCalledWith(text)
    expect(logged).toHaveBeenCalledTimes(kind === 'error' ? 1 : 0)
  })
})
