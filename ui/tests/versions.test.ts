import { describe, expect, it } from 'vitest'
import { acceleratedUrl, checkSelectedCore, coreUpdateAvailable, installableRows, progressPercent, type ReleaseAssetRow } from '~/logic/coreReleases'
import { compareVersions, fileVersion, launcherUpdateAvailable, shownCoreVersion } from '~/logic/versions'

describe('compareVersions', () => {
  it.each<[string | undefined, string | undefined, number]>([
    ['1.5.2', '1.6.0', -98],
    ['1.5.2', '1.5.2', 0],
    ['1.5.2', '1.5.10', -8],
    ['1.5.2', '1.4.100', 2],
    [' 2 ', '1.9', 9100],
    ['1.5.2-beta', '1.5.2rc', 0],
    ['1.5.2', 'v1.6.0', NaN],
    [undefined, '', NaN],
  ])('%j - %j', (a, b, diff) => {
    expect(compareVersions(a, b)).toBe(diff)
  })

  it.each([
    ['1.6.0', true], ['1.5.2', false], ['v1.6.0', false], ['1.5.10', true], ['1.4.100', false], ['', false], ['2', true],
  ])('launcher tag %j is newer: %s', (tag, newer) => {
    expect(launcherUpdateAvailable(tag)).toBe(newer)
  })
})

describe('core releases', () => {
  const row = (tag: string, url: string, pre = 'false', name = 'lanvora-linux-x86_64-v2.4.6.zip'): ReleaseAssetRow => [tag, name, url, pre]

  it('offers non-empty, non-GUI, non-pre-release rows in order', () => {
    const answer = [
      [row('v2.4.6', 'https://h/a.zip'), row('v2.4.6', 'https://h/gui.zip')],
      [],
      [row('v2.4.5', 'https://h/b.zip', 'true'), row('', 'https://h/c.zip'), row('v2.4.4', '')],
      [row('v2.4.3', 'https://h/GUI.zip'), ['bad']],
    ]
    expect(installableRows(answer).map(r => r[2])).toEqual(['https://h/a.zip', 'https://h/GUI.zip'])
    expect(installableRows('not a list')).toEqual([])
  })

  it.each<[string, string, boolean]>([
    ['2.4.5-abc', 'v2.4.5', false],
    ['2.4.5-abc', 'v2.4.6', true],
    ['nightly', 'v2.4.6', true],
    ['', 'v2.4.6', false],
    ['2.4.5', '', false],
  ])('core %j, newest tag %j: mark %s', (coreVersion, tag, mark) => {
    expect(coreUpdateAvailable(coreVersion, tag ? [row(tag, 'https://h/a.zip')] : [])).toBe(mark)
  })

  it.each([
    ['https://accel.example.invalid//', 'https://github.com/x.zip', 'https:/accel.example.invalid/https://github.com/x.zip'],
    ['https:\\\\accel\\p', 'https://github.com/x.zip', 'https:/accel/p/https://github.com/x.zip'],
    ['', 'https://github.com/x.zip', 'https://github.com/x.zip'],
  ])('prefix %j', (prefix, url, out) => {
    expect(acceleratedUrl(prefix, url)).toBe(out)
  })

  it.each<[string, string, object]>([
    ['https://h/a.zip<>lanvora-linux-x86_64-v2.4.6.zip', '2.4.5', { install: true, url: 'https:/p/https://h/a.zip', fileName: 'lanvora-linux-x86_64-v2.4.6.zip', message: '变更为 -> 2.4.6' }],
    ['https://h/a.zip<>lanvora-linux-x86_64-v2.4.5.zip', '2.4.5', { install: false, level: 'success', message: '当前版本无需安装' }],
    ['https://h/a.zip<>lanvora-v2.4.5.zip', '', { install: true, url: 'https:/p/https://h/a.zip', fileName: 'lanvora-v2.4.5.zip', message: '变更为 -> 2.4.5' }],
    ['https://h/a.zip<>lanvora-2.4.5.zip', '2.4.4', { install: false, level: 'error', message: '获取版本失败' }],
    ['https://h/a.zip', '2.4.4', { install: false, level: 'error', message: '获取版本失败' }],
  ])('choice %j with core %j', (data, coreVersion, choice) => {
    expect(checkSelectedCore(data, coreVersion, 'https://p')).toEqual(choice)
  })

  it('reads versions from file names and the version output', () => {
    expect([fileVersion('x-v1.2.3-v4.5.6.zip'), fileVersion('x1.2.3.zip')]).toEqual(['1.2.3', ''])
    expect(shownCoreVersion('lanvora-core 2.4.5-abc')).toBe('2.4.5-abc')
  })

  it('shows 30 then 100 for chunks of 300 and 700 bytes of 1,000', () => {
    expect([progressPercent(300, 1000), progressPercent(1000, 1000), progressPercent(5, 1000), progressPercent(1, 0)]).toEqual([30, 100, 1, 0])
  })
})
