// The main window's form waits for its page's scripts, which the router asks for only once the
// app's entry has run. The main window's document asks for them itself, beside the entry: a small
// script in it preloads the page's scripts and stylesheets when the document shows the main
// page (no child route in its hash). Child windows load the same document and skip it.
import { addVitePlugin, defineNuxtModule } from '@nuxt/kit'
import type { OutputBundle } from 'rollup'

const PAGE = '/pages/index.vue'

// The chunk that holds the page, the chunks it imports statically and their stylesheets, minus
// the entry's own files, in the order the router's own import would add them (a chunk's
// stylesheets after those of the chunks it imports).
export function pageFiles(bundle: OutputBundle, page: string): string[] {
  const chunks = Object.values(bundle).filter(c => c.type === 'chunk')
  const start = chunks.find(c => c.moduleIds.some(id => id.endsWith(page)))
  if (!start) return []
  const have = new Set<string>()
  for (const c of chunks.filter(c => c.isEntry)) {
    have.add(c.fileName)
    for (const css of c.viteMetadata?.importedCss ?? []) have.add(css)
  }
  const files: string[] = []
  const byName = new Map(chunks.map(c => [c.fileName, c]))
  const visit = (name: string) => {
    const chunk = byName.get(name)
    if (!chunk || have.has(name)) return
    have.add(name)
    files.push(name)
    for (const i of chunk.imports) visit(i)
    for (const css of chunk.viteMetadata?.importedCss ?? []) {
      if (!have.has(css)) files.push(css)
      have.add(css)
    }
  }
  visit(start.fileName)
  return files
}

// Classic inline script at the end of the body: it runs once the stylesheet has come and the
// loading view is parsed, so the page's requests queue behind the entry's and behind what the
// loading view needs. Scripts are preloaded as modules, so the router's import finds them
// compiled; stylesheets only fetched (`preload`), since a pending stylesheet would hold the
// document's scripts and with them the app. The router's import applies them in order.
export function preloadScript(files: string[]): string {
  return `<script>if(!/^#\\/./.test(location.hash))for(var f of ${JSON.stringify(files.map(f => `./${f}`))}){var l=document.createElement('link');`
    + `if(/\\.css$/.test(f)){l.rel='preload';l.as='style'}else l.rel='modulepreload';`
    + `l.crossOrigin='';l.href=f;document.head.appendChild(l)}</script>`
}

export default defineNuxtModule({
  meta: { name: 'main-page-preload' },
  setup(_, nuxt) {
    let files: string[] = []
    addVitePlugin({
      name: 'main-page-preload',
      // The bundle as written: until then other plugins still change it (the stylesheet plugin
      // drops the chunks that held only styles and moves their stylesheets to the importers).
      writeBundle(_options, bundle) {
        files = pageFiles(bundle, PAGE)
      },
    }, { server: false })
    nuxt.hook('nitro:init', (nitro) => {
      nitro.hooks.hook('prerender:generate', (route) => {
        if (!route.contents || !route.fileName?.endsWith('.html') || !files.length) return
        route.contents = route.contents.replace('</body>', `${preloadScript(files)}</body>`)
      })
    })
  },
})
