// Rules of the advanced options form: the proxies that exclude each other, the controls that
// other settings disable, and the bounds of its fields.

export const KCP_QUIC_WARNING = 'KCP代理和QUIC代理不能同时开启'

export type ExclusiveProxy = 'kcp' | 'quic'

/**
 * What follows when one of the KCP and QUIC proxies is switched: switched on, the other goes off
 * (with a warning when it was on); switched off, nothing else changes.
 */
export function proxySwitched(nowOn: boolean, otherOn: boolean): { warn: boolean; otherOff: boolean } {
  if (!nowOn) return { warn: false, otherOff: false }
  return { warn: otherOn, otherOff: true }
}

export const METRIC_MIN = 1
export const METRIC_MAX = 9999

/** A metric as the number field keeps it: a whole number from 1 to 9999; an emptied field is 1. */
export function clampMetric(value: number | null | undefined): number {
  if (value === null || value === undefined || !Number.isFinite(value)) return METRIC_MIN
  return Math.min(METRIC_MAX, Math.max(METRIC_MIN, Math.round(value)))
}

/** The device name and the port field take at most 10 characters. */
export const DEV_NAME_MAX_LENGTH = 10
export const PORT_MAX_LENGTH = 10

/** `text` cut to `max` characters (code points, so no character is split). */
export const limitLength = (text: string, max: number) => Array.from(text).slice(0, max).join('')

export interface ListenerSettings {
  disbleListenner: boolean
  enableCustomListener: boolean
  enablePortForward: boolean
}

/** Controls that other settings disable. */
export function disabledControls(c: ListenerSettings) {
  return {
    port: c.disbleListenner || c.enableCustomListener,
    customListener: c.disbleListenner,
    portForwardButton: !c.enablePortForward,
  }
}

export const LOG_LEVELS = ['trace', 'debug', 'info', 'warn', 'error', 'off'].map(value => ({ value, label: `level - ${value}` }))

export const COMPRESSIONS = [
  { value: 'none', label: '不压缩(游戏联机推荐)' },
  { value: 'zstd', label: 'zstd算法' },
]

/** The domain under which the core's name service answers for the members. */
export const CORE_DNS_DOMAIN = 'lanvora.net'
