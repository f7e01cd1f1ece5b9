import { describe, expect, it } from 'vitest'
import { clampMetric, disabledControls, limitLength, proxySwitched } from '~/logic/advanceRules'

describe('proxySwitched', () => {
  it.each([
    ['switched on while the other is on', true, true, { warn: true, otherOff: true }],
    ['switched on while the other is off', true, false, { warn: false, otherOff: true }],
    ['switched off', false, true, { warn: false, otherOff: false }],
  ])('%s', (_, nowOn, otherOn, result) => expect(proxySwitched(nowOn, otherOn)).toEqual(result))
})

describe('clampMetric', () => {
  it.each([
    [null, 1],
    [undefined, 1],
    [Number.NaN, 1],
    [0, 1],
    [-5, 1],
    [1, 1],
    [12000, 9999],
    [9999, 9999],
    [12.4, 12],
  ])('%s becomes %s', (v, metric) => expect(clampMetric(v)).toBe(metric))
})

describe('disabledControls', () => {
  it.each([
    [{ disbleListenner: true, enableCustomListener: false, enablePortForward: true }, { port: true, customListener: true, portForwardButton: false }],
    [{ disbleListenner: false, enableCustomListener: true, enablePortForward: false }, { port: true, customListener: false, portForwardButton: true }],
    [{ disbleListenner: false, enableCustomListener: false, enablePortForward: true }, { port: false, customListener: false, portForwardButton: false }],
  ])('%j', (settings, disabled) => expect(disabledControls(settings)).toEqual(disabled))
})

describe('limitLength', () => {
  it.each([
    ['lvgame', 'lvgame'],
    ['0123456789abc', '0123456789'],
    ['虚拟网卡虚拟网卡虚拟网卡', '虚拟网卡虚拟网卡虚拟'],
    ['😀😀😀😀😀😀😀😀😀😀😀', '😀😀😀😀😀😀😀😀😀😀'],
  ])('%s is kept as %s', (text, kept) => expect(limitLength(text, 10)).toBe(kept))
})
