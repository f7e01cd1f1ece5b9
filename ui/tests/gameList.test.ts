import { describe, expect, it } from 'vitest'
import {
  coverFileName, coverSource, DEFAULT_COVER, dropEntries, gameNameOf, isCoverOf, makeDialogIds, shownGames, splitDrop,
  upgradeCoverPaths, withDefaultCover, withEntry,
} from '~/logic/gameList'
import type { GameEntry } from '~/logic/settings'

const game = (id: string, name = id, showImg = DEFAULT_COVER): GameEntry => ({ id, name, exePath: `/games/${id}`, showImg })

describe('identifiers', () => {
  it('gives entries made in one millisecond different ids', () => {
    const next = makeDialogIds(() => 1700000000000)
    expect([next(), next()]).toEqual(['17000000000001', '17000000000002'])
  })
})

describe('names and cover files', () => {
  it.each([
    ['/home/u/Desktop/Game.desktop', 'Game'],
    ['C:\\Games\\Game.lnk', 'Game'],
    ['/opt/my.game.x86_64', 'my.game'],
    ['/usr/games/supertux2', 'supertux2'],
    ['/tmp/a.exe.b.exe', 'a.b.exe'],
    ['/tmp/.exe', '.exe'],
  ])('%s is named %s', (path, name) => expect(gameNameOf(path)).toBe(name))

  it('keeps the extension of a cover as written', () => {
    expect(coverFileName('17000000000001', '/pics/Cover.Big.JPG')).toBe('17000000000001.JPG')
  })

  it.each([
    ['1700-0.png', '1700-0', true],
    ['1700-0.jpg', '1700-0', true],
    ['1700-01.png', '1700-0', false],
    ['anything.png', '', false],
  ])('%s is a cover of %j: %s', (file, id, yes) => expect(isCoverOf(file, id)).toBe(yes))

  it.each([
    [DEFAULT_COVER, '/prog/lanvora/gameList/', DEFAULT_COVER],
    ['1700.png', '/prog/lanvora/gameList/', 'asset(/prog/lanvora/gameList/1700.png)?42'],
    ['D:\\pics\\x.png', '/prog/lanvora/gameList/', 'asset(D:\\pics\\x.png)?42'],
    // The cover folder not known yet: no address for a file in it.
    ['1700.png', '', null],
    [DEFAULT_COVER, '', DEFAULT_COVER],
  ])('cover %s in %j loads from %s', (showImg, dir, src) => {
    expect(coverSource(showImg, dir, 42, p => `asset(${p})`)).toBe(src)
  })
})

describe('list changes', () => {
  it('moves absolute cover paths into the cover folder and drops coverImg', () => {
    const old = [
      { ...game('a'), showImg: 'c:\\Users\\u\\a.png', coverImg: 'c:\\Users\\u\\a.png' },
      game('b', 'b', '1700.png'),
      game('c'),
    ]
    expect(upgradeCoverPaths(old)).toEqual([{ ...game('a'), showImg: 'a.png' }, game('b', 'b', '1700.png'), game('c')])
    expect(upgradeCoverPaths([])).toBeNull()
  })

  it.each<[string, string[]]>([
    ['', ['1', '2', '3']],
    ['   ', ['1', '2', '3']],
    ['craft', ['1']],
    ['Craft', ['3']],
    ['t 2', ['3']],
    [' 星', []],
  ])('search %j shows %j', (text, ids) => {
    const list = [game('1', 'Minecraft'), game('2', '星露谷'), game('3', 'Craft 2')]
    expect(shownGames(list, text).map(g => g.id)).toEqual(ids)
  })

  it('replaces an entry of the same id in place and appends a new one', () => {
    const list = [game('1'), game('2')]
    expect(withEntry(list, game('1', 'renamed')).map(g => g.name)).toEqual(['renamed', '2'])
    expect(withEntry(list, game('3')).map(g => g.id)).toEqual(['1', '2', '3'])
  })

  it('resets the cover of one entry only', () => {
    const list = [game('1', '1', '1.png'), game('2', '2', '2.png')]
    expect(withDefaultCover(list, '2').map(g => g.showImg)).toEqual(['1.png', DEFAULT_COVER])
  })
})

describe('dropped files', () => {
  it('makes entries of files read as shortcuts, then of internet shortcuts', () => {
    const paths = ['/d/One.desktop', '/d/Site.url', '/d/Two.desktop', '/d/game.x86_64', '/d/Upper.URL']
    const { urls, others } = splitDrop(paths)
    expect(urls).toEqual(['/d/Site.url'])
    const resolved = [
      { TargetPath: '/opt/one/one', LinkFile: '/d/One.desktop' },
      { TargetPath: '', LinkFile: '/d/Two.desktop' },
      { TargetPath: '', LinkFile: '/d/game.x86_64' },
      { TargetPath: '', LinkFile: '/d/Upper.URL' },
    ]
    expect(others).toEqual(resolved.map(r => r.LinkFile))
    expect(dropEntries(1700, resolved, urls)).toEqual([
      { id: '1700-0', name: 'One', exePath: '/opt/one/one', showImg: DEFAULT_COVER },
      { id: '1700-1', name: 'Two', exePath: '/d/Two.desktop', showImg: DEFAULT_COVER },
      { id: '1700-2', name: 'game', exePath: '/d/game.x86_64', showImg: DEFAULT_COVER },
      { id: '1700-3', name: 'Upper', exePath: '/d/Upper.URL', showImg: DEFAULT_COVER },
      { id: '1700-0-url', name: 'Site', exePath: '/d/Site.url', showImg: DEFAULT_COVER },
    ])
  })
})
