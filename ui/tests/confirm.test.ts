import { flushPromises } from '@vue/test-utils'
import { afterEach, describe, expect, it } from 'vitest'
import { confirmPieces } from '~/logic/confirmMessage'
import { confirmBox, confirmDangerBox } from '~/composables/confirm'

const box = () => document.querySelector('.el-message-box') as HTMLElement
const click = (selector: string) => (box().querySelector(selector) as HTMLElement).click()

afterEach(() => {
  document.body.innerHTML = ''
})

describe('confirmPieces', () => {
  it.each([
    ['确定{action}选中的配置吗?', '删除', [['确定', false], ['删除', true], ['选中的配置吗?', false]]],
    ['{action}再{action}', '试', [['试', true], ['再', false], ['试', true]]],
    ['没有占位', '删除', [['没有占位', false]]],
    ['<b>{action}</b>', '<i>', [['<b>', false], ['<i>', true], ['</b>', false]]],
  ])('%j with %j', (message, action, pieces) => {
    expect(confirmPieces(message, action).map(p => [p.text, p.action])).toEqual(pieces)
  })
})

describe('confirm dialogs', () => {
  it('confirmBox colours the action in primary and answers [null, "confirm"]', async () => {
    const answer = confirmBox('确定{action}选中的配置吗?', undefined, { action: '删除' })
    await flushPromises()
    expect(box().querySelector('.el-message-box__title')!.textContent).toBe('提示')
    const span = box().querySelector('.el-message-box__message p span') as HTMLElement
    expect(span.textContent).toBe('删除')
    expect(span.style.color).toBe('var(--el-color-primary)')
    expect(box().querySelector('.el-message-box__message')!.textContent).toBe('确定删除选中的配置吗?')
    click('.el-message-box__btns .el-button--primary')
    expect(await answer).toEqual([null, 'confirm'])
  })

  it.each([
    ['the cancel button', '.el-message-box__btns .el-button:not(.el-button--danger)'],
    ['the close button', '.el-message-box__headerbtn'],
  ])('confirmDangerBox answers ["cancel"] for %s', async (_, selector) => {
    const answer = confirmDangerBox('{action}?', '警告', { action: '<b>删除</b>', confirmText: '删', cancelText: '不' })
    await flushPromises()
    const span = box().querySelector('.el-message-box__message p span') as HTMLElement
    expect(span.textContent).toBe('<b>删除</b>') // shown as text
    expect(span.style.color).toBe('var(--el-color-danger)')
    expect(box().querySelector('.el-button--danger')!.textContent).toContain('删')
    click(selector)
    expect(await answer).toEqual(['cancel', undefined])
  })

  it('hides the cancel button when asked', async () => {
    void confirmBox('x', 't', { showCancel: false })
    await flushPromises()
    expect(box().querySelectorAll('.el-message-box__btns .el-button')).toHaveLength(1)
  })
})
