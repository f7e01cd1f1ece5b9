import { describe, expect, it } from 'vitest'
import {
  IPV4_MESSAGE, ipv4Problem, isCidr, listenPortProblem, METRIC_MESSAGE, metricProblem, PORT_MESSAGE, portProblem, serverAddressProblem,
  serverMessage,
} from '~/logic/inputRules'

describe('input rules', () => {
  it.each([
    ['10.126.126.1', true], ['0.0.0.0', true], ['255.255.255.255', true], ['10.126.126.1/24', true], ['10.0.0.1/0', true],
    ['10.0.0.1/32', true], ['abc', false], ['', false], ['999.1.1.1', false], ['256.0.0.1', false], ['1.2.3', false],
    ['1.2.3.4.5', false], ['01.2.3.4', false], ['1.2.3.4/33', false], ['1.2.3.4/', false], ['1.2.3.4/24/1', false],
    ['fe80::1', false], [' 1.2.3.4', false], ['１.2.3.4', false], ['1.2.3.4 ', false],
  ])('IPv4 %j accepted: %s', (text, ok) => {
    expect(ipv4Problem(text)).toBe(ok ? null : IPV4_MESSAGE)
  })

  it.each([
    ['1', true], ['11010', true], ['65535', true], ['0', false], ['65536', false], ['abc', false], ['', false],
    ['011010', false], ['80 ', false], ['+80', false], ['8e3', false],
  ])('port %j accepted: %s', (text, ok) => {
    expect(portProblem(text)).toBe(ok ? null : PORT_MESSAGE)
  })

  it.each([['0', true], ['11010', true], ['abc', false], ['65536', false], ['00', false], ['', false]])(
    'listening port %j accepted: %s', (text, ok) => {
      expect(listenPortProblem(text)).toBe(ok ? null : PORT_MESSAGE)
    })

  it.each([
    ['1', true], ['9999', true], ['25', true], ['0', false], ['10000', false], ['99999', false], ['abc', false], ['', false],
    ['-1', false], ['1.5', false], ['05', false], [' 5', false], ['５', false],
  ])('metric %j accepted: %s', (text, ok) => {
    expect(metricProblem(text)).toBe(ok ? null : METRIC_MESSAGE)
  })

  it.each([
    ['192.168.1.0/24', true], ['10.0.0.0/8', true], ['0.0.0.0/0', true], ['192.168.1.0', false], ['not-a-cidr', false],
    ['999.1.1.1/24', false], ['10.0.0.0/33', false], ['10.0.0.0/8/1', false], ['<b>10.0.0.0/8</b>', false], ['', false],
  ])('subnet %j accepted: %s', (text, ok) => {
    expect(isCidr(text)).toBe(ok)
  })

  it.each([
    ['relay1.example.invalid:11010', true], ['10.0.0.1:1', true], ['[fd00::1]:11010', true], ['[fe80::1%1]:11010', true],
    ['中继.例子.cn:11010', true], ['my_host-1:65535', true],
    ['garbage server <b>x</b>', false], ['<b>x</b>:1', false], ['host:0', false], ['host:65536', false], ['host', false],
    [':11010', false], ['host:', false], ['tcp://host:1', false], ['host:1/path', false], ['a..b:1', false],
    ['[nope]:1', false], ['fd00::1:11010', false], ['host :1', false], ['', false],
  ])('server %j accepted: %s', (entry, ok) => {
    expect(serverAddressProblem(entry)).toBe(ok ? null : serverMessage(entry))
  })
})
