// The README lists every outside address the interface's code holds, with the file that sets it.
import { readdirSync, readFileSync } from 'node:fs'
import { join } from 'node:path'
import { describe, expect, it } from 'vitest'

const UI = join(__dirname, '..')
const README = readFileSync(join(UI, '..', 'README.md'), 'utf8')
// An address of an outside host in a string literal of the code: "https://host/..." or "host:port".
const ADDRESS = /['"`]((?:https?:\/\/)?[\w.-]+\.example\.invalid[^'"`\s]*)['"`]/g

function addressesIn(dir: string): [file: string, address: string][] {
  return readdirSync(join(UI, dir))
    .filter(f => f.endsWith('.ts') || f.endsWith('.vue'))
    .flatMap(f => [...readFileSync(join(UI, dir, f), 'utf8').matchAll(ADDRESS)].map(m => [`ui/${dir}/${f}`, m[1]!] as [string, string]))
}

// The README's table of the interface's outside addresses: each row's addresses and its file.
function readmeRows(): { addresses: string[]; file: string }[] {
  const lines = README.split('\n')
  const head = lines.findIndex(l => l.startsWith('| address | default | set in |'))
  const rows: { addresses: string[]; file: string }[] = []
  for (const line of lines.slice(head + 2)) {
    if (!line.startsWith('|')) break
    const [, , defaults = '', setIn = ''] = line.split('|')
    rows.push({ addresses: [...defaults.matchAll(/`([^`]+)`/g)].map(m => m[1]!), file: /`([^`]+)`/.exec(setIn)?.[1] ?? '' })
  }
  return rows
}

describe('outside addresses', () => {
  const found = ['logic', 'composables', 'platform', 'pages', 'components'].flatMap(addressesIn)

  it('finds the addresses of the code', () => {
    expect(found.map(([, a]) => a)).toContain('https://forcebindip-author.example.invalid/projects/forcebindip')
  })

  it.each(found)('%s: %s stands in the README with its file', (file, address) => {
    const row = README.split('\n').find(line => line.includes(`\`${address}\``))
    expect(row, address).toBeDefined()
    expect(row).toContain(`\`${file}\``)
  })

  it('reads the README\'s table', () => {
    expect(readmeRows().map(r => r.file)).toContain('ui/logic/forceBind.ts')
  })

  // And back: a default the README gives is one the named file holds, as a value of the code.
  it.each(readmeRows().flatMap(r => r.addresses.map(a => [r.file, a] as const)))('the README\'s %s: %s stands in that file', (file, address) => {
    const inFile = found.filter(([f]) => f === file).map(([, a]) => a)
    expect(inFile, file).toContain(address)
  })
})
