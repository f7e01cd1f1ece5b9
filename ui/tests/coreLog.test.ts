import { describe, expect, it } from 'vitest'
import { appendLogLine, maskLine, MASK } from '~/core/coreLog'

describe('appendLogLine', () => {
  it('ends every line with a line feed and keeps empty lines', () => {
    expect(['a', '', 'b'].reduce(appendLogLine, '')).toBe('a\n\nb\n')
  })

  it('keeps the newest 1,000 lines', () => {
    let log = ''
    for (let i = 1; i <= 1001; i++) log = appendLogLine(log, `line ${i}`)
    const lines = log.split('\n')
    expect(lines).toHaveLength(1001)
    expect(lines[0]).toBe('line 2')
    expect(lines[999]).toBe('line 1001')
    expect(lines[1000]).toBe('')
    expect(appendLogLine(log, 'next').split('\n')[0]).toBe('line 3')
  })
})

describe('maskLine', () => {
  const args = ['-d', '--network-name', 'room', '--network-secret', 'pa ss', '--peers', 'tcp://h:1']

  it.each<[string, readonly string[], string, string]>([
    ['the echo', args, args.join(' '), `-d --network-name room --network-secret ${MASK} --peers tcp://h:1`],
    ['another line holding the password', args, 'peer said pa ss twice: pa ss', `peer said ${MASK} twice: ${MASK}`],
    ['a printed configuration', args, 'network_secret = "pa ss"', `network_secret = "${MASK}"`],
    ['a configuration-file start printing its secret', ['-c', '/p/lanvora/config/a.toml'], "network_secret = 'xyz'", `network_secret = '${MASK}'`],
    ['a line without password', args, 'tun device ready. dev: lvgame', 'tun device ready. dev: lvgame'],
    ['a run without password', ['-d', '--network-name', 'room'], '-d --network-name room', '-d --network-name room'],
    ['a password that is a part of the flag', ['--hostname', 'my-secret', '--network-secret', 'secret'], '--hostname my-secret --network-secret secret',
      `--hostname my-${MASK} --network-secret ${MASK}`],
    ['a flag at the end without value', ['--network-secret'], '--network-secret', '--network-secret'],
  ])('%s', (_, runArgs, line, kept) => {
    expect(maskLine(line, runArgs)).toBe(kept)
  })

  it('uses a fixed mask whatever the password length', () => {
    const long = ['--network-secret', 'x'.repeat(40)]
    expect(maskLine(long.join(' '), long)).toBe(`--network-secret ${MASK}`)
  })
})
