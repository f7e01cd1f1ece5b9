import { flushPromises } from '@vue/test-utils'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { effectScope, reactive } from 'vue'
import { useConfigFileDialog } from '~/composables/useConfigFileDialog'
import { useCoreManager } from '~/composables/useCoreManager'
import { useMainForm } from '~/composables/useMainForm'
import { useMainStore } from '~/stores/main'
import { notices } from './notices'
import { cleanupPage, fakeBridge, freshPinia, type AnswerTable } from './mountPage'

function inScope<T>(answers: AnswerTable, make: () => T) {
  const ipc = fakeBridge(answers)
  freshPinia()
  const scope = effectScope()
  const made = scope.run(make)!
  return { ipc, made, store: useMainStore(), scope }
}

afterEach(() => {
  cleanupPage()
  document.body.innerHTML = ''
})

describe('core manager', () => {
  const file = (v: string) => `https://h/lanvora-linux-x86_64-v${v}.zip<>lanvora-linux-x86_64-v${v}.zip`

  it('installs a newer release with progress from the download events', async () => {
    let finish!: () => void
    const stop = vi.fn(async () => {})
    const versions = ['lanvora-core 2.4.5', 'lanvora-core 2.4.6']
    const { ipc, made: cores, store } = inScope({
      get_core_version: () => versions[0],
      download_lanvora_zip: () => new Promise<null>((r) => { finish = () => { versions.shift(); r(null) } }),
    }, () => useCoreManager({ stopConnection: stop }))
    store.githubFastUrl = ''
    cores.dialog.data = file('2.4.6')
    const installing = cores.installSelectedCore()
    await flushPromises()
    expect(cores.update.value).toBe(true)
    expect(stop).toHaveBeenCalledOnce()
    expect(ipc.argsOf('download_lanvora_zip')).toEqual([{ download_url: 'https://h/lanvora-linux-x86_64-v2.4.6.zip', file_name: 'lanvora-linux-x86_64-v2.4.6.zip' }])
    ipc.emit('download_core_progress', [300, 1000])
    expect(cores.progress.percent).toBe(30)
    ipc.emit('download_core_progress', [700, 1000])
    expect(cores.progress.percent).toBe(100)
    finish()
    await installing
    expect(cores.update.value).toBe(false)
    expect(cores.coreVersion.value).toBe('2.4.6')
  })

  it("asks for the new core's network permission once it is installed, and says the outcome", async () => {
    const { ipc, made: cores, store } = inScope({
      get_core_version: 'lanvora-core 2.4.5',
      download_lanvora_zip: null,
      ensure_core_permission: { state: 'granted', reason: '', detail: '', command: '' },
    }, () => useCoreManager({ stopConnection: async () => {} }))
    store.githubFastUrl = ''
    cores.dialog.data = file('2.4.6')
    await cores.installSelectedCore()
    const names = ipc.names()
    expect(names.filter(n => n === 'download_lanvora_zip' || n === 'ensure_core_permission')).toEqual(['download_lanvora_zip', 'ensure_core_permission'])
    expect([...document.querySelectorAll('.el-message__content')].map(m => m.textContent)).toContain('已为内核授予网络权限')
  })

  it.each([
    ['the installed version', file('2.4.5'), '当前版本无需安装'],
    ['a file without version', 'https://h/x.zip<>x.zip', '获取版本失败'],
    ['nothing chosen', '', '请选择一个内核'],
  ])('downloads nothing for %s', async (_, data, message) => {
    const stop = vi.fn(async () => {})
    const { ipc, made: cores } = inScope({ get_core_version: 'lanvora-core 2.4.5' }, () => useCoreManager({ stopConnection: stop }))
    cores.dialog.data = data
    await cores.installSelectedCore()
    expect(ipc.names()).not.toContain('download_lanvora_zip')
    expect(stop).not.toHaveBeenCalled()
    expect(cores.update.value).toBe(false)
    expect(document.body.textContent).toContain(message)
  })

  it('a failed look-up of the releases says why, ends the loading, and a refresh that answers clears it', async () => {
    const answers: (() => Promise<unknown>)[] = [
      () => Promise.reject('error sending request for url (http://127.0.0.1:9/repos/lanvora/lanvora/releases)'),
      () => Promise.resolve([[['v2.4.6', 'lanvora-linux-x86_64-v2.4.6.zip', 'https://h/a.zip', 'false']]]),
    ]
    const { made: cores } = inScope({ fetch_lanvora_list: () => answers.shift()!() }, () => useCoreManager({ stopConnection: async () => {} }))
    const failed = '内核列表获取失败: error sending request for url (http://127.0.0.1:9/repos/lanvora/lanvora/releases)，请点击"刷新"重试'
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const looking = cores.fetchCoreReleases()
    expect(cores.dialog.loading).toBe(true)
    await looking
    expect([cores.dialog.loading, cores.dialog.failure]).toEqual([false, 'error sending request for url (http://127.0.0.1:9/repos/lanvora/lanvora/releases)'])
    expect(notices()).toEqual([failed])
    await cores.installSelectedCore()
    expect(notices().at(-1)).toBe(failed)

    await cores.fetchCoreReleases()
    expect([cores.dialog.loading, cores.dialog.failure]).toEqual([false, ''])
    expect(cores.releaseOptions.value.map(o => o.label)).toEqual(['v2.4.6'])
  })

  it('the quiet look-up at start keeps its failure for the window without a notice', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const { made: cores } = inScope({ fetch_lanvora_list: () => Promise.reject('HTTP 503 Service Unavailable') }, () => useCoreManager({ stopConnection: async () => {} }))
    await cores.fetchCoreReleases({ quiet: true })
    expect(cores.dialog.failure).toBe('HTTP 503 Service Unavailable')
    expect(notices()).toEqual([])
  })

  it('a write error resets the bar and names the error', async () => {
    const { ipc, made: cores } = inScope({
      get_core_version: '',
      download_lanvora_zip: () => new Promise(() => {}),
    }, () => useCoreManager({ stopConnection: async () => {} }))
    cores.dialog.data = file('2.4.6')
    cores.installSelectedCore()
    await flushPromises()
    ipc.emit('download_core_progress', [500, 1000])
    ipc.emit('download_core_progress_error', 'No space left on device')
    expect([cores.update.value, cores.progress.percent]).toEqual([false, 0])
    expect(document.body.textContent).toContain('发生错误，请重试: No space left on device')
  })

  it.each([
    ['a refused download', 'error to download lanvora url', '', ''],
    ['a zip that does not unpack', 'failed to open zip archive', '', ''],
    ['a download through an accelerator', 'error to download lanvora url', 'https://mirror.example/', '，请检查github下载加速地址'],
  ])('%s shows its reason and the version is read again', async (_, reason, prefix, hint) => {
    const { ipc, made: cores, store } = inScope({
      get_core_version: '',
      download_lanvora_zip: () => Promise.reject(reason),
    }, () => useCoreManager({ stopConnection: async () => {} }))
    store.githubFastUrl = prefix
    cores.dialog.data = file('2.4.6')
    await cores.installSelectedCore()
    expect(document.body.textContent).toContain(`内核安装失败: ${reason}${hint}`)
    // Before the check, and once more after the failure.
    expect(ipc.argsOf('get_core_version')).toHaveLength(2)
    expect(cores.update.value).toBe(false)
  })

  it('the default settings download from the release address itself', async () => {
    const { ipc, made: cores } = inScope({ get_core_version: '', download_lanvora_zip: null }, () => useCoreManager({ stopConnection: async () => {} }))
    cores.dialog.data = file('2.4.6')
    await cores.installSelectedCore()
    expect(ipc.argsOf('download_lanvora_zip')[0]).toMatchObject({ download_url: 'https://h/lanvora-linux-x86_64-v2.4.6.zip' })
  })

  it.each([
    ['a stored newer tag: no look-up', '1.6.0', 0, '1.6.0'],
    ['no stored tag: the newest release tag', '', 1, '1.7.0'],
  ])('launcher update check with %s', async (_, stored, lookups, tag) => {
    const { ipc, made: cores, store } = inScope({ fetch_game_releases: ['1.7.0', 'https://x'] }, () => useCoreManager({ stopConnection: async () => {} }))
    store.latestTagName = stored
    await cores.checkLauncherUpdate()
    expect(ipc.argsOf('fetch_game_releases')).toHaveLength(lookups)
    expect(store.latestTagName).toBe(tag)
    expect(cores.launcherUpdateAvailable.value).toBe(true)
  })
})

describe('configuration-file start', () => {
  const files = [{ name: 'a.toml', isFile: true, isDirectory: false, isSymlink: false }]
  const answers = {
    'fs:read_dir': files,
    'fs:exists': true,
    'path:resolve_directory': '/p',
    'path:join': ({ paths }: { paths: string[] }) => paths.join('/'),
    'window:is_visible': false,
    'window:show': null,
    'window:set_focus': null,
  }

  it.each([
    ['a listed file', 'lanvora/config/a.toml', ['-c', '/p/lanvora/config/a.toml'], 'lanvora/config/a.toml', false],
    ['a file that is gone', 'lanvora/config/b.toml', [], '', true],
    ['a path outside the folder', 'lanvora/config/../../x.toml', [], '', true],
    ['no choice', '', [], '', true],
  ])('%s', async (_, configPath, args, kept, dialogOpen) => {
    const { made: files, store } = inScope(answers, () => useConfigFileDialog())
    store.configPath = configPath
    expect(await files.configStartArgs()).toEqual(args)
    expect(store.configPath).toBe(kept)
    expect(files.dialog.visible).toBe(dialogOpen)
    if (dialogOpen) expect(files.dialog.list).toEqual([{ name: 'a.toml', path: 'lanvora/config/a.toml' }])
  })
})

describe('IPv6 dialog', () => {
  it.each([
    ['', true, ''],
    ['  fd00::1  ', true, 'fd00::1'],
    ['fe80::1%1', true, 'fe80::1%1'],
    ['10.0.0.1', false, '10.0.0.1'],
    [`${'1:'.repeat(22)}1`, false, `${'1:'.repeat(22)}1`],
  ])('%j closes: %s', (typed, closes, stored) => {
    const { made: form, store } = inScope({}, () => useMainForm({ state: reactive({ isStart: false, startLoading: false, isSuccessGetIp: false, memberVisible: false }) }))
    form.openIpv6Dialog()
    store.config.ipv6 = typed
    form.confirmIpv6()
    expect(form.ipv6Dialog.visible).toBe(!closes)
    expect(store.config.ipv6).toBe(stored)
  })
})

describe('typed servers', () => {
  it.each([
    ['garbage server <b>x</b>', [], '服务器地址格式不正确: garbage server <b>x</b>'],
    ['http://h:1', [], '服务器地址格式不正确: http://h:1'],
    ['h:99999', [], '服务器地址格式不正确: h:99999'],
    ['TCP://h:1', ['h:1'], null],
    ['udp:\\\\h:2', ['h:2'], null],
  ])('%j: kept %j', (typed, kept, message) => {
    const { made: form, store } = inScope({}, () => useMainForm({ state: reactive({ isStart: false, startLoading: false, isSuccessGetIp: false, memberVisible: false }) }))
    store.basePeers = ['a:1']
    store.config.serverUrl = ['a:1', typed]
    form.onServerSelectionChange()
    expect(store.config.serverUrl).toEqual(['a:1', ...kept])
    expect(store.basePeers).toEqual(['a:1', ...kept])
    if (message) expect(document.body.textContent).toContain(message)
  })
})
