// @vitest-environment node
import type { OutputBundle } from 'rollup'
import { describe, expect, it } from 'vitest'
import { pageFiles, preloadScript } from '~/modules/mainPagePreload'

const chunk = (fileName: string, o: { imports?: string[], css?: string[], ids?: string[], entry?: boolean } = {}) => ({
  type: 'chunk', fileName, isEntry: !!o.entry, imports: o.imports ?? [], moduleIds: o.ids ?? [],
  viteMetadata: { importedCss: new Set(o.css ?? []), importedAssets: new Set() },
})

// The entry, a shared library chunk imported twice, and the chunk the page was merged into.
const bundle = Object.fromEntries([
  chunk('__lanvora/entry.js', { entry: true, css: ['__lanvora/entry.css'] }),
  chunk('__lanvora/lib.js', { imports: ['__lanvora/entry.js'], css: ['__lanvora/base.css'] }),
  chunk('__lanvora/select.js', { imports: ['__lanvora/lib.js', '__lanvora/entry.js'], css: ['__lanvora/select.css', '__lanvora/entry.css'] }),
  chunk('__lanvora/page.js', {
    ids: ['/src/ui/logic/x.ts', '/src/ui/pages/index.vue'],
    imports: ['__lanvora/select.js', '__lanvora/lib.js'],
    css: ['__lanvora/page.css'],
  }),
  chunk('__lanvora/log.js', { ids: ['/src/ui/pages/log.vue'], imports: ['__lanvora/lib.js'] }),
].map(c => [c.fileName, c])) as unknown as OutputBundle

describe('pageFiles', () => {
  it('lists the page chunk and what it imports once, each stylesheet after those of its imports, without the entry', () => {
    expect(pageFiles(bundle, '/pages/index.vue')).toEqual([
      '__lanvora/page.js', '__lanvora/select.js', '__lanvora/lib.js', '__lanvora/base.css', '__lanvora/select.css', '__lanvora/page.css',
    ])
  })

  it('is empty for a page the bundle lacks', () => {
    expect(pageFiles(bundle, '/pages/nothing.vue')).toEqual([])
  })
})

describe('preloadScript', () => {
  // Runs the script against a stand-in document at the given hash; returns the links it added.
  const run = (hash: string) => {
    const head: Record<string, string>[] = []
    const document = { createElement: () => ({}), head: { appendChild: (l: Record<string, string>) => head.push(l) } }
    const body = preloadScript(['__lanvora/a.js', '__lanvora/a.css']).replace(/^<script>|<\/script>$/g, '')
    new Function('location', 'document', body)({ hash }, document)
    return head
  }

  it.each(['', '#/'])('preloads the page in the main window (hash %j)', (hash) => {
    expect(run(hash)).toEqual([
      { rel: 'modulepreload', crossOrigin: '', href: './__lanvora/a.js' },
      { rel: 'preload', as: 'style', crossOrigin: '', href: './__lanvora/a.css' },
    ])
  })

  it.each(['#/log', '#/storage-listener'])('adds nothing in a child window (hash %j)', (hash) => {
    expect(run(hash)).toEqual([])
  })
})
