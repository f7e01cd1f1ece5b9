import { describe, expect, it } from 'vitest'
import { clampPingCount, replyLine, runPingTest } from '~/logic/ping'
import { platformOf, programOutputEncoding } from '~/logic/platformKind'

const linuxReply = (n: number) =>
  `PING 10.126.126.2 (10.126.126.2) 56(84) bytes of data.\n64 bytes from 10.126.126.2: icmp_seq=1 ttl=64 time=0.0${n} ms\n\n--- 10.126.126.2 ping statistics ---\n1 packets transmitted, 1 received, 0% packet loss, time 0ms\n`
const windowsReply = '\r\n正在 Ping 10.126.126.2 具有 32 字节的数据:\r\n来自 10.126.126.2 的回复: 字节=32 时间<1ms TTL=128\r\n\r\n'

describe('replyLine', () => {
  it.each<[string, string, 'windows' | 'linux', string]>([
    ['Linux: the second line', linuxReply(4), 'linux', '64 bytes from 10.126.126.2: icmp_seq=1 ttl=64 time=0.04 ms\n'],
    ['Windows: the third line with its carriage return', windowsReply, 'windows', '来自 10.126.126.2 的回复: 字节=32 时间<1ms TTL=128\r'],
    ['Linux: no answer within the wait', 'PING x (10.0.0.9) 56(84) bytes of data.\n\n--- x ping statistics ---\n', 'linux', '\n'],
    ['a single line', 'only\n', 'windows', '\n'],
  ])('%s', (_, stdout, platform, line) => expect(replyLine(stdout, platform)).toBe(line))

  it.each([
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36', 'windows'],
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 QtWebEngine/6.4.2', 'linux'],
  ])('%s is %s', (ua, platform) => expect(platformOf(ua)).toBe(platform))

  it('reads UTF-8 from the programs that stand in for the Windows ones', () => {
    expect(programOutputEncoding('linux')).toBe('utf-8')
    expect(programOutputEncoding('windows')).toBe('gb2312')
  })
})

describe('runPingTest', () => {
  it('logs three attempts on lines of their own with two pauses between them', async () => {
    const events: string[] = []
    let n = 0
    const outputs = [
      { stdout: linuxReply(1), stderr: '' },
      { stdout: '', stderr: 'ping: connect: Network is unreachable\n' },
      { stdout: linuxReply(3), stderr: '' },
    ]
    let log = ''
    await runPingTest(
      3,
      'linux',
      async () => {
        events.push('ping')
        return outputs[n++]
      },
      async ms => {
        events.push(`wait ${ms}`)
      },
      text => (log += text),
    )
    expect(events).toEqual(['ping', 'wait 1000', 'ping', 'wait 1000', 'ping'])
    expect(log.split('\n')).toEqual([
      '1 - 64 bytes from 10.126.126.2: icmp_seq=1 ttl=64 time=0.01 ms',
      '2error - ping: connect: Network is unreachable',
      '3 - 64 bytes from 10.126.126.2: icmp_seq=1 ttl=64 time=0.03 ms',
      '完毕',
    ])
  })

  it('stops at an attempt that cannot be run', async () => {
    let log = ''
    let runs = 0
    const attempt = async () => {
      if (++runs === 2) throw new Error('Scoped command argument at position 2 was found, but failed regex validation')
      return { stdout: linuxReply(1), stderr: '' }
    }
    await expect(runPingTest(3, 'linux', attempt, async () => {}, t => (log += t))).rejects.toThrow('regex')
    expect(runs).toBe(2)
    expect(log).not.toContain('完毕')
  })

  it.each([
    [0, 1],
    [3, 3],
    [11, 10],
    [2.6, 3],
    [null, 1],
    [Number.NaN, 1],
  ])('a count of %s is %s', (n, count) => expect(clampPingCount(n)).toBe(count))
})
