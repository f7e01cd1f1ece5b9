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
})
