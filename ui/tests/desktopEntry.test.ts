import { describe, expect, it } from 'vitest'
import { desktopEntryProgram, execArguments, resolveDroppedFiles, unfoundProgramMessage } from '~/logic/desktopEntry'
import { DEFAULT_COVER, dropEntries, splitDrop } from '~/logic/gameList'

const entry = (exec: string, extra = '') => `[Desktop Entry]\nType=Application\nName=Game\n${extra}Exec=${exec}\n`

describe('execArguments', () => {
  it.each<[string, string[]]>([
    ['/usr/games/game', ['/usr/games/game']],
    ['/usr/games/game %U', ['/usr/games/game']],
    ['/usr/games/game --file=%f -x', ['/usr/games/game', '--file=', '-x']],
    ['"/opt/My Game/run" %F', ['/opt/My Game/run']],
    ['"/opt/a \\"b\\" \\$c \\`d\\` \\\\e" arg', ['/opt/a "b" $c `d` \\e', 'arg']],
    ['/opt/100%%/run', ['/opt/100%/run']],
    ['"/opt/My 100%% Game/run" %U', ['/opt/My 100% Game/run']],
    ['"/opt/%%%%x %f" "50%%"', ['/opt/%%x %f', '50%']],
    ['  /opt/game\t-a  ', ['/opt/game', '-a']],
    ['', []],
    // As desktops read it besides: a backslash before a blank, single quotes.
    ['My\\ Game/run --x', ['My Game/run', '--x']],
    ["'/opt/My Game/run' %f", ['/opt/My Game/run']],
    ["'/opt/it\"s \\$x'", ['/opt/it"s \\$x']],
    ['/opt/a\\\'b\\"c', ["/opt/a'b\"c"]],
    ["/opt/'x y'\"z w\"", ['/opt/x yz w']],
    ["'50%%' \"open", []],
  ])('%j', (exec, args) => expect(execArguments(exec)).toEqual(args))
})

describe('desktopEntryProgram', () => {
  it.each<[string, string, string]>([
    ['the program of Exec', entry('/opt/game/start.sh %u'), '/opt/game/start.sh'],
    ['string escapes undone before the quoting', entry('"/opt/my\\sgame/run"'), '/opt/my game/run'],
    ['a doubled backslash inside quotes', entry('"/opt/a\\\\\\\\b"'), '/opt/a\\b'],
    ['TryExec is not Exec', '[Desktop Entry]\nTryExec=/bin/false\nExec = /opt/x\n', '/opt/x'],
    ['Exec of another group is ignored', '[Desktop Action new]\nExec=/opt/other\n[Desktop Entry]\nName=x\n', ''],
    ['Windows line ends', '[Desktop Entry]\r\nExec=/opt/crlf -a\r\n', '/opt/crlf'],
    ['no Exec (a link entry)', '[Desktop Entry]\nType=Link\nURL=https://example.invalid/\n', ''],
    ['not a desktop entry at all', '\u0000\u0001binary', ''],
    ['a backslash before a blank (kept by the key-file reading)', entry('/opt/My\\ Game/run %U'), '/opt/My Game/run'],
  ])('%s', (_, text, program) => expect(desktopEntryProgram(text)).toBe(program))
})

describe('a drop of launchers', () => {
  // The launcher's search path holds xterm and galculator.
  const onPath: Record<string, string> = { xterm: '/usr/bin/xterm', galculator: '/usr/local/bin/galculator' }
  const findProgram = async (name: string) => onPath[name] ?? null
  const noSearch = async (name: string): Promise<string | null> => {
    throw new Error(`searched ${name}`)
  }

  it('names and ids every dropped file; odd characters stay plain text', async () => {
    const odd = "/home/u/Desktop/it's $HOME (x) [y].desktop"
    const files: Record<string, string> = {
      '/home/u/Desktop/One.desktop': entry('/opt/one/one %U'),
      [odd]: entry('"/opt/it\'s \\$HOME (x) [y]/run" %f'),
    }
    const paths = ['/home/u/Desktop/One.desktop', '/home/u/Desktop/Site.url', odd, '/opt/game/game.x86_64']
    const { urls, others } = splitDrop(paths)
    const read = await resolveDroppedFiles(others, async p => files[p], noSearch)
    expect(read.unfound).toEqual([])
    expect(dropEntries(5, read.resolved, urls)).toEqual([
      { id: '5-0', name: 'One', exePath: '/opt/one/one', showImg: DEFAULT_COVER },
      { id: '5-1', name: "it's $HOME (x) [y]", exePath: "/opt/it's $HOME (x) [y]/run", showImg: DEFAULT_COVER },
      { id: '5-2', name: 'game', exePath: '/opt/game/game.x86_64', showImg: DEFAULT_COVER },
      { id: '5-0-url', name: 'Site', exePath: '/home/u/Desktop/Site.url', showImg: DEFAULT_COVER },
    ])
  })

  it('finds a program named without a folder on the search path; one not found adds nothing', async () => {
    const files: Record<string, string> = {
      '/usr/share/applications/xterm.desktop': entry('xterm'),
      '/usr/share/applications/galculator.desktop': entry('galculator %f'),
      '/d/Gone.desktop': entry('no-such-game --fast'),
      '/d/Relative.desktop': entry('bin/game'),
      '/d/Link.desktop': '[Desktop Entry]\nType=Link\nURL=https://example.invalid/\n',
    }
    const read = await resolveDroppedFiles(Object.keys(files), async p => files[p], findProgram)
    expect(read.resolved).toEqual([
      { TargetPath: '/usr/bin/xterm', LinkFile: '/usr/share/applications/xterm.desktop' },
      { TargetPath: '/usr/local/bin/galculator', LinkFile: '/usr/share/applications/galculator.desktop' },
    ])
    expect(read.unfound).toEqual([['/d/Gone.desktop', 'no-such-game'], ['/d/Relative.desktop', 'bin/game'], ['/d/Link.desktop', '']])
    expect(read.unfound.map(([path, program]) => unfoundProgramMessage(path, program))).toEqual([
      '未添加 Gone.desktop: 找不到它启动的程序 no-such-game',
      '未添加 Relative.desktop: 找不到它启动的程序 bin/game',
      '未添加 Link.desktop: 它没有指明启动的程序',
    ])
  })

  it('fails as a whole when a desktop entry cannot be read', async () => {
    const read = async (p: string) => {
      if (p.endsWith('Bad.desktop')) throw new Error('forbidden path')
      return entry('/opt/x')
    }
    await expect(resolveDroppedFiles(['/d/Ok.desktop', '/d/Bad.desktop'], read, noSearch)).rejects.toThrow('forbidden path')
  })

  it('reads only desktop entries', async () => {
    const read = async (p: string) => {
      throw new Error(`read ${p}`)
    }
    expect((await resolveDroppedFiles(['/d/game', '/d/notes.txt'], read, noSearch)).resolved).toEqual([
      { TargetPath: '', LinkFile: '/d/game' },
      { TargetPath: '', LinkFile: '/d/notes.txt' },
    ])
  })
})
