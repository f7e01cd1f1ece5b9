import { describe, expect, it } from 'vitest'
import { metricPlan, readCoreLine, type MetricPlan } from '~/logic/outputWatcher'
import { trayIconPath, trayTooltip } from '~/logic/tray'

describe('readCoreLine', () => {
  it.each<[string, boolean, object]>([
    ['dhcp ip changed. old: None, new: Some(10.126.126.2/24)', false, { dhcpIp: '10.126.126.2' }],
    ['2024 INFO dhcp ip changed! old: None, new: Some(10.126.126.9/24) (x)', false, { dhcpIp: '10.126.126.9' }],
    ['dhcp ip changed. old: Some(10.0.0.1/24), new: Some(10.0.0.2/24)', false, {}],
    ['tun device ready. dev: lvgame', false, { devName: 'lvgame' }],
    ['tun device ready. dev: 设备 1', false, { devName: '设备 1' }],
    ['new peer connection added. conn_info: {...}', false, { peerAdded: true }],
    ['ipv4 = "10.126.126.5"', true, { configIp: '10.126.126.5' }],
    ["  ipv4 = '10.1.2.3/24'", true, { configIp: '10.1.2.3' }],
    ['ipv4 = "10.126.126.5"', false, {}],
    ['ipv4="10.126.126.5"', true, {}],
    ['', false, {}],
    ['无关的一行', true, {}],
  ])('%j (config address read: %s)', (line, readConfigIp, facts) => {
    expect(readCoreLine(line, readConfigIp)).toEqual({ peerAdded: false, ...facts })
  })
})

describe('metricPlan', () => {
  const refused = (shown: string) => ({ refused: `未设置虚拟网卡跃点 (${shown}): 跃点应为1-9999之间的数字` })
  it.each<[string, boolean, unknown, MetricPlan]>([
    ['lvgame', true, 1, { args: ['interface', 'ipv4', 'set', 'interface', 'lvgame', 'metric=', '1'] }],
    ['lvgame', true, 9999, { args: ['interface', 'ipv4', 'set', 'interface', 'lvgame', 'metric=', '9999'] }],
    ['lvgame', false, 'abc', null],
    ['', true, 1, null],
    ['lvgame', true, 0, refused('0')],
    ['lvgame', true, 10000, refused('10000')],
    ['lvgame', true, 1.5, refused('1.5')],
    ['lvgame', true, '5', refused('"5"')],
    ['lvgame', true, null, refused('null')],
    ['lvgame', true, '<b>x</b>', refused('"<b>x</b>"')],
  ])('device %j, on %s, metric %j', (dev, on, metric, expected) => {
    expect(metricPlan(dev, on, metric)).toEqual(expected)
  })
})

describe('tray appearance', () => {
  it.each([
    [undefined, 'LanvoraGame\n1.5.2'],
    ['', 'LanvoraGame\n1.5.2'],
    ['IP: ', 'LanvoraGame\n1.5.2\nIP: '],
    ['请求联机中...', 'LanvoraGame\n1.5.2\n请求联机中...'],
  ])('tooltip with %j', (extra, text) => {
    expect(trayTooltip(extra)).toBe(text)
  })

  it('icon by connection', () => {
    expect([trayIconPath(true), trayIconPath(false)]).toEqual(['lanvora/icons/icon-inactive.ico', 'lanvora/icons/icon.ico'])
  })
})
