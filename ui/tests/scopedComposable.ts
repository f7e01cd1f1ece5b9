// Runs a page composable as its window would: a fake bridge for the window's label, a fresh
// store, and an effect scope that `stopComposables` ends (as the page's unmount would).
import { effectScope, type EffectScope } from 'vue'
import { fakeBridge, freshPinia, type AnswerTable, type FakeBridge } from './mountPage'

const scopes: EffectScope[] = []

export function runComposable<T>(label: string, answers: AnswerTable, make: () => T): { ipc: FakeBridge; result: T; scope: EffectScope } {
  const ipc = fakeBridge(answers, label)
  window.localStorage.clear()
  freshPinia()
  const scope = effectScope()
  scopes.push(scope)
  return { ipc, result: scope.run(make)!, scope }
}

export function stopComposables(): void {
  while (scopes.length) scopes.pop()!.stop()
  delete window.__ipc
}
