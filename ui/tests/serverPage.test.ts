import { flushPromises } from '@vue/test-utils'
import { afterEach, describe, expect, it, vi } from 'vitest'
import ServerPage from '~/pages/server.vue'
import { cleanupPage, mountPage } from './mountPage'

vi.mock('~/composables/storeSync', () => ({ listenStoreChanges: vi.fn() }))

afterEach(cleanupPage)

const buttonText = (w: Awaited<ReturnType<typeof mountPage>>['wrapper']) => w.find('.start-stop').text()

describe('server page', () => {
  it('shows the running state of each push and asks the main window to start or stop', async () => {
    const { wrapper, ipc } = await mountPage(ServerPage, { label: 'server' })
    expect(wrapper.find('.start-stop').classes()).toContain('is-loading')
    ipc.emit('server_logs', { log: { first: 0, from: 0, lines: ['-l 11010', '<x-evil>peer</x-evil>'] }, threadId: 31 })
    await flushPromises()
    expect(buttonText(wrapper)).toBe('停止服务器')
    expect((wrapper.find('.server-log textarea').element as HTMLTextAreaElement).value).toContain('<x-evil>peer</x-evil>')
    expect(wrapper.find('x-evil').exists()).toBe(false)
    await wrapper.find('.start-stop').trigger('click')
    expect(ipc.argsOf('event:emit_to')[0]).toMatchObject({ target: 'main', event: 'startStopServer' })
    ipc.emit('server_logs', { log: { first: 0, from: 2, lines: [] }, threadId: null })
    await flushPromises()
    expect(buttonText(wrapper)).toBe('启动服务器')
  })

  it('leaves the private-mode dialog only through " 继续启用 "', async () => {
    const { wrapper, store } = await mountPage(ServerPage, { label: 'server' })
    await wrapper.find('.private-mode').trigger('click')
    await flushPromises()
    const dialog = wrapper.find('.el-dialog')
    expect(dialog.text()).toContain('建议为服务器设置一个房间名和密码')
    expect(dialog.find('.el-dialog__headerbtn').exists()).toBe(false)
    expect(store.serverConfig.privateMode).toBe(false)
    await dialog.find('.el-dialog__footer button').trigger('click')
    await flushPromises()
    expect(store.serverConfig.privateMode).toBe(true)
    await wrapper.find('.private-mode').trigger('click')
    expect(store.serverConfig.privateMode).toBe(false)
  })

  it('disables the whitelist while it is switched off, keeping its text', async () => {
    const { wrapper, store } = await mountPage(ServerPage, { label: 'server', state: { serverConfig: { serverWhiteList: 'ab*' } } })
    store.serverConfig.enableWhiteList = false
    await flushPromises()
    const list = wrapper.find('.white-list textarea').element as HTMLTextAreaElement
    expect([list.disabled, list.value]).toEqual([true, 'ab*'])
  })
})

describe('server port', () => {
  it.each([
    ['abc', true],
    ['70000', true],
    ['2000', false],
    ['', false],
  ])('%j is marked in the field and refused at start: %s', async (port, refused) => {
    const { wrapper, ipc } = await mountPage(ServerPage, { label: 'server', state: { serverConfig: { port } } })
    ipc.emit('server_logs', { log: '', threadId: null })
    await flushPromises()
    expect(wrapper.find('.server-port').element.closest('.el-form-item')!.classList.contains('is-error')).toBe(refused)
    await wrapper.find('.start-stop').trigger('click')
    await flushPromises()
    expect(ipc.argsOf('event:emit_to')).toHaveLength(refused ? 0 : 1)
    expect(document.body.textContent?.includes('端口应为1-65535之间的数字')).toBe(refused)
  })
})
