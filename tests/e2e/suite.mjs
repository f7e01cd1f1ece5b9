// One launcher for a whole suite: started in a fresh program folder before the suite's tests,
// every page the suite opened closed and the launcher stopped after them.
import { after, before } from 'node:test'
import { makeProgramFolder, startLauncher } from './harness.mjs'

/**
 * Registers the suite's start and stop in the calling `describe`, and answers the suite's launcher:
 * `folder`, `launcher` and its `main` page once started, and `pages`, to which the suite adds the
 * pages it opens. `prepare(folder)` fills the folder before the start and may answer the options
 * for `startLauncher`.
 */
export function launcherSuite(prepare = () => {}) {
  const app = { folder: undefined, launcher: undefined, main: undefined, pages: [] }
  before(async () => {
    app.folder = makeProgramFolder()
    app.launcher = await startLauncher(app.folder, await prepare(app.folder))
    app.main = await app.launcher.page()
    app.pages.push(app.main)
  })
  after(async () => {
    for (const p of app.pages) await p.close().catch(() => {})
    await app.launcher?.stop()
  })
  return app
}
