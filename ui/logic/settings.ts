// The settings of the interface: the shape of the store `main`, its defaults, and which fields
// are persisted in which order. The names are the stored keys, misspellings included
// (`disbleListenner`, `enablExitNode`, `disbleP2p`, `relayAllPeerrpc`): renaming one is a change
// of the stored format.

/** Connection settings of the room. Field order is the order the state is built in. */
export interface ConfigState {
  protocol: string[]
  serverUrl: string[]
  networkName: string
  networkPassword: string
  hostname: string
  ipv4: string
  ipv6: string
  tcpWhitelistEnable: boolean
  udpWhitelistEnable: boolean
  tcpWhitelist: string
  udpWhitelist: string
  proxyNetworks: string
  autoStart: boolean
  connectAfterStart: boolean
  disableIpv6: boolean
  port: string
  enableCustomListener: boolean
  customListenerData: string
  disbleListenner: boolean
  disableEncryption: boolean
  multiThread: boolean
  enablExitNode: boolean
  noTun: boolean
  latencyfirst: boolean
  useSmoltcp: boolean
  disableUdpHolePunching: boolean
  relayAllPeerrpc: boolean
  disbleP2p: boolean
  dhcp: boolean
  saveErrorLog: boolean
  logLevel: string
  devName: boolean
  devNameValue: string
  enableCustomProtocol: boolean
  customProtocol: string
  enableNetCardMetric: boolean
  netCardMetricValue: number
  enablePreventSleep: boolean
  compression: string
  enableKcpProxy: boolean
  disableKcpInput: boolean
  enableQuicProxy: boolean
  disableQuicInput: boolean
  bindDeviceEnable: boolean
  acceptDNS: boolean
  privateMode: boolean
  enablePortForward: boolean
  portForwardData: string
}

/** Settings of the self-hosted relay server. */
export interface ServerConfigState {
  enableWhiteList: boolean
  relayAllPeerrpc: boolean
  serverWhiteList: string
  autoStart: boolean
  port: string
  privateMode: boolean
  privateNetworkName: string
  privateNetworkPassword: string
}

/** One game of the local game list; all fields are text. */
export interface GameEntry {
  id: string
  name: string
  exePath: string
  showImg: string
}

export interface MainState {
  config: ConfigState
  serverConfig: ServerConfigState
  cidrEnable: boolean
  proxyForwardBySystem: boolean
  basePeers: string[]
  theme: boolean
  configStartEnable: boolean
  configPath: string
  winIpBcAutoStart: boolean
  createConfigInLanvora: boolean
  githubFastUrl: string
  forceBindIpBit: string
  delayInjectDll: boolean
  forceBindInput: string
  forceBindFile: string
  /** Not persisted. */
  winipBcPid: number
  /** Not persisted. */
  winipBcStart: boolean
  latestTagName: string
  gameList: GameEntry[]
}

// Addresses of outside services. They are settings: these defaults use reserved example host
// names, so a build points nowhere real until its maintainer sets them.
/** The two default public relay servers, as host, colon and port. */
export const DEFAULT_RELAY_SERVERS: readonly [string, string] = [
  'relay1.example.invalid:11010',
  'relay2.example.invalid:11010',
]
/**
 * Download-accelerator prefix put in front of a release download address. None by default: the
 * release is fetched from its own address, and a user who wants a mirror types one.
 */
export const DEFAULT_DOWNLOAD_ACCELERATOR = ''
/** Invitation page of the community chat group. */
export const CHAT_GROUP_URL = 'https://chat.example.invalid/lanvora-game'
/** The project's home page. */
export const PROJECT_PAGE_URL = 'https://project.example.invalid/lanvora-game'

/** Local-storage key of the store `main` (the boot configuration's template "__kzp_persisted_%id"). */
export const PERSIST_KEY_TEMPLATE = '__kzp_persisted_%id'
export const STORE_ID = 'main'
export const PERSIST_KEY = PERSIST_KEY_TEMPLATE.replace('%id', STORE_ID)

export function defaultConfig(): ConfigState {
  return {
    protocol: ['tcp'],
    serverUrl: [DEFAULT_RELAY_SERVERS[0]],
    networkName: '',
    networkPassword: '',
    hostname: '',
    ipv4: '',
    ipv6: '',
    tcpWhitelistEnable: false,
    udpWhitelistEnable: false,
    tcpWhitelist: '',
    udpWhitelist: '',
    proxyNetworks: '',
    autoStart: false,
    connectAfterStart: false,
    disableIpv6: false,
    port: '0',
    enableCustomListener: true,
    customListenerData: 'tcp://0.0.0.0:11010\nudp://0.0.0.0:11010',
    disbleListenner: false,
    disableEncryption: false,
    multiThread: false,
    enablExitNode: false,
    noTun: false,
    latencyfirst: false,
    useSmoltcp: false,
    disableUdpHolePunching: false,
    relayAllPeerrpc: true,
    disbleP2p: false,
    dhcp: true,
    saveErrorLog: true,
    logLevel: 'error',
    devName: true,
    devNameValue: 'lvgame',
    enableCustomProtocol: true,
    customProtocol: 'tcp',
    enableNetCardMetric: true,
    netCardMetricValue: 1,
    enablePreventSleep: false,
    compression: 'none',
    enableKcpProxy: true,
    disableKcpInput: false,
    enableQuicProxy: false,
    disableQuicInput: false,
    bindDeviceEnable: false,
    acceptDNS: false,
    privateMode: false,
    enablePortForward: false,
    portForwardData: '',
  }
}

export function defaultServerConfig(): ServerConfigState {
  return {
    enableWhiteList: true,
    relayAllPeerrpc: false,
    serverWhiteList: '',
    autoStart: false,
    port: '11010',
    privateMode: false,
    privateNetworkName: '',
    privateNetworkPassword: '',
  }
}

/** A fresh state with every default; nothing is shared between two calls. */
export function defaultState(): MainState {
  return {
    config: defaultConfig(),
    serverConfig: defaultServerConfig(),
    cidrEnable: false,
    proxyForwardBySystem: false,
    basePeers: [...DEFAULT_RELAY_SERVERS],
    theme: false,
    configStartEnable: false,
    configPath: '',
    winIpBcAutoStart: true,
    createConfigInLanvora: false,
    githubFastUrl: DEFAULT_DOWNLOAD_ACCELERATOR,
    forceBindIpBit: '64',
    delayInjectDll: false,
    forceBindInput: '',
    forceBindFile: '',
    winipBcPid: 0,
    winipBcStart: false,
    latestTagName: '',
    gameList: [],
  }
}

// The persisted record lists its keys in this order (it differs from the build order above).
export const PERSISTED_CONFIG_KEYS: readonly (keyof ConfigState)[] = [
  'protocol', 'serverUrl', 'networkName', 'networkPassword', 'hostname', 'ipv4', 'ipv6', 'proxyNetworks',
  'autoStart', 'connectAfterStart', 'disableIpv6', 'disableEncryption', 'multiThread', 'enablExitNode', 'noTun',
  'latencyfirst', 'useSmoltcp', 'disableUdpHolePunching', 'relayAllPeerrpc', 'disbleP2p', 'dhcp', 'saveErrorLog',
  'logLevel', 'devName', 'devNameValue', 'enableNetCardMetric', 'netCardMetricValue', 'port', 'tcpWhitelist',
  'udpWhitelist', 'tcpWhitelistEnable', 'udpWhitelistEnable', 'enablePortForward', 'portForwardData',
  'disbleListenner', 'enableCustomListener', 'customListenerData', 'enableCustomProtocol', 'customProtocol',
  'enablePreventSleep', 'compression', 'enableKcpProxy', 'disableKcpInput', 'enableQuicProxy', 'disableQuicInput',
  'bindDeviceEnable', 'acceptDNS', 'privateMode',
]

export const PERSISTED_SERVER_CONFIG_KEYS: readonly (keyof ServerConfigState)[] = [
  'autoStart', 'enableWhiteList', 'relayAllPeerrpc', 'serverWhiteList', 'port', 'privateMode',
  'privateNetworkName', 'privateNetworkPassword',
]

export type TopLevelKey = Exclude<keyof MainState, 'config' | 'serverConfig'>

/** Top-level fields written after `config` and `serverConfig`; `winipBcPid`/`winipBcStart` never are. */
export const PERSISTED_TOP_KEYS: readonly TopLevelKey[] = [
  'cidrEnable', 'proxyForwardBySystem', 'basePeers', 'theme', 'configStartEnable', 'configPath',
  'winIpBcAutoStart', 'createConfigInLanvora', 'githubFastUrl', 'forceBindIpBit', 'delayInjectDll',
  'forceBindInput', 'forceBindFile', 'latestTagName', 'gameList',
]
