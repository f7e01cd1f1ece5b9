import { afterEach, describe, expect, it, vi } from 'vitest'
import { notify, type NoticeKind } from '~/composables/message'

const ui = vi.hoisted(() => ({ message: vi.fn() }))
vi.mock('element-plus', () => ({ ElMessage: ui.message }))

afterEach(() => ui.message.mockReset())

describe('notify', () => {
  it.each<[NoticeKind, number | undefined, number]>([
    ['success', undefined, 3000],
    ['error', undefined, 3000],
    ['warning', 5000, 5000],
    ['info', 2200, 2200],
  ])('%s with duration %s stays %i ms, grouped, as plain text', (kind, given, shown) => {
    notify[kind]('<b>名字</b>', given)
    expect(ui.message).toHaveBeenCalledWith({
      type: kind, message: '<b>名字</b>', grouping: true, duration: shown, dangerouslyUseHTMLString: false,
    })
  })
})
