import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { nextTick } from 'vue'
import {
  defaultState,
  PERSIST_KEY,
  PERSISTED_CONFIG_KEYS,
  PERSISTED_SERVER_CONFIG_KEYS,
  PERSISTED_TOP_KEYS,
} from '~/logic/settings'
import { isProtected, protectSecret, restoreSecret, setSecretKey } from '~/platform/secret'
import { useMainStore } from '~/stores/main'
import { freshPinia, TEST_KEY } from './mountPage'

const stored = () => window.localStorage.getItem(PERSIST_KEY)
const record = () => JSON.parse(stored()!)

function storeFrom(text?: string) {
  if (text !== undefined) window.localStorage.setItem(PERSIST_KEY, text)
  freshPinia()
  return useMainStore()
}

beforeEach(() => {
  window.localStorage.clear()
  setSecretKey(TEST_KEY)
})
afterEach(() => {
  window.localStorage.clear()
  setSecretKey(null)
})

describe('the persisted record', () => {
  it('is written only after the first change, in the persistence order, without the transient fields', async () => {
    const store = storeFrom()
    expect(stored()).toBeNull()
    store.config.hostname = '玩家一'
    store.config.networkPassword = 'pw'
    store.winipBcPid = 42
    await nextTick()
    const text = stored()!
    expect(text).not.toMatch(/\s/)
    const r = JSON.parse(text)
    expect(Object.keys(r)).toEqual(['config', 'serverConfig', ...PERSISTED_TOP_KEYS])
    expect(Object.keys(r.config)).toEqual(PERSISTED_CONFIG_KEYS)
    expect(Object.keys(r.serverConfig)).toEqual(PERSISTED_SERVER_CONFIG_KEYS)
    expect(r.config.hostname).toBe('玩家一')
    expect(isProtected(r.config.networkPassword)).toBe(true)
    expect(text).not.toContain('"pw"')
    expect(r.serverConfig.privateNetworkPassword).toBe('')
  })

  it('leaves out null values', async () => {
    const store = storeFrom()
    ;(store.config as any).ipv6 = null
    ;(store as any).configPath = undefined
    await nextTick()
    expect(record().config).not.toHaveProperty('ipv6')
    expect(record()).not.toHaveProperty('configPath')
  })
})

describe('hydration', () => {
  const defaults = defaultState()
  it.each([
    ['no serverConfig', { config: { hostname: 'h' } }, (s: any) => {
      expect(s.config.hostname).toBe('h')
      expect(s.serverConfig).toEqual(defaults.serverConfig)
    }],
    ['config without compression', { config: { compression: undefined, dhcp: false } }, (s: any) => {
      expect(s.config.compression).toBe('none')
      expect(s.config.dhcp).toBe(false)
    }],
    ['a hand-written winipBcPid', { winipBcPid: 7, winipBcStart: true, theme: true }, (s: any) => {
      expect(s.winipBcPid).toBe(0)
      expect(s.winipBcStart).toBe(false)
      expect(s.theme).toBe(true)
    }],
    ['serverUrl as a text', { config: { serverUrl: 'a.example.invalid:1' } }, (s: any) => {
      expect(s.config.serverUrl).toBe('a.example.invalid:1')
    }],
    ['a null value', { config: { hostname: null }, basePeers: null }, (s: any) => {
      expect(s.config.hostname).toBe('')
      expect(s.basePeers).toEqual(defaults.basePeers)
    }],
    ['a list replaces the default', { basePeers: ['x:1'], gameList: [{ id: '1', name: 'g', exePath: '/g', showImg: '' }] }, (s: any) => {
      expect(s.basePeers).toEqual(['x:1'])
      expect(s.gameList).toHaveLength(1)
    }],
  ])('%s', (_, rec, check) => {
    check(storeFrom(JSON.stringify(rec)))
  })

  it.each(['not json', '[1,2]', '"text"', 'null'])('a value %j leaves the defaults', (text) => {
    expect(storeFrom(text).$state).toEqual(defaultState())
  })

  it('does not write the record', () => {
    const text = JSON.stringify({ config: { hostname: 'h' } })
    storeFrom(text)
    expect(stored()).toBe(text)
  })
})

describe('protected passwords', () => {
  it('reads a clear password and protects it at the next write', async () => {
    const store = storeFrom(JSON.stringify({ config: { networkPassword: 'clear-pw' }, serverConfig: { privateNetworkPassword: '服务' } }))
    expect(store.config.networkPassword).toBe('clear-pw')
    expect(store.serverConfig.privateNetworkPassword).toBe('服务')
    store.config.hostname = 'h'
    await nextTick()
    const r = record()
    expect(isProtected(r.config.networkPassword)).toBe(true)
    expect(isProtected(r.serverConfig.privateNetworkPassword)).toBe(true)
    expect(restoreSecret(r.config.networkPassword)).toBe('clear-pw')
    expect(stored()).not.toContain('clear-pw')
  })

  it('keeps the protected text of an unchanged password, and renews it on change', async () => {
    const sealed = protectSecret('pw')
    const store = storeFrom(JSON.stringify({ config: { networkPassword: sealed } }))
    expect(store.config.networkPassword).toBe('pw')
    store.config.hostname = 'h'
    await nextTick()
    expect(record().config.networkPassword).toBe(sealed)
    store.config.networkPassword = 'pw2'
    await nextTick()
    const renewed = record().config.networkPassword
    expect(renewed).not.toBe(sealed)
    expect(restoreSecret(renewed)).toBe('pw2')
  })

  it('keeps a password sealed under another key instead of blanking it', async () => {
    setSecretKey(Uint8Array.from({ length: 32 }, () => 7))
    const foreign = protectSecret('theirs')
    setSecretKey(TEST_KEY)
    const store = storeFrom(JSON.stringify({ config: { networkPassword: foreign } }))
    expect(store.config.networkPassword).toBe('')
    store.config.hostname = 'h'
    await nextTick()
    expect(record().config.networkPassword).toBe(foreign)
  })

  it('without the key, still writes the other settings and never a password in clear', async () => {
    const sealed = protectSecret('pw')
    const store = storeFrom(JSON.stringify({ config: { networkPassword: sealed } }))
    setSecretKey(null)
    store.config.networkPassword = 'new-pw'
    store.serverConfig.privateNetworkPassword = 'relay-pw'
    store.config.hostname = 'h'
    await nextTick()
    const r = record()
    expect(r.config.hostname).toBe('h')
    expect(r.config.networkPassword).toBe(sealed)
    expect(r.serverConfig).not.toHaveProperty('privateNetworkPassword')
    expect(stored()).not.toMatch(/new-pw|relay-pw/)
  })

  it('$hydrate takes another window\'s record and writes back the same text', async () => {
    const store = storeFrom()
    store.config.hostname = 'mine'
    await nextTick()
    const other = JSON.stringify({ ...record(), config: { ...record().config, hostname: 'theirs', networkPassword: protectSecret('p') } })
    window.localStorage.setItem(PERSIST_KEY, other)
    store.$hydrate()
    await nextTick()
    expect(store.config.hostname).toBe('theirs')
    expect(store.config.networkPassword).toBe('p')
    expect(stored()).toBe(other)
  })
})
