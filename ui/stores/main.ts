import { defineStore } from 'pinia'
import { fromPersistedRecord, toPersistedRecord, type PasswordCodec } from '~/logic/persistedRecord'
import { defaultState, PERSIST_KEY, STORE_ID, type MainState } from '~/logic/settings'
import { isProtected, protectSecret, restoreSecret } from '~/platform/secret'

const codec: PasswordCodec = { protect: protectSecret, restore: restoreSecret, isProtected }

function storedRecord(): string | null {
  try {
    return window.localStorage.getItem(PERSIST_KEY)
  }
  catch {
    return null
  }
}

// The interface's settings, one instance per window. Persisted in local storage under
// "__kzp_persisted_main" (key template from the boot configuration), the room passwords
// protected; other windows' changes arrive through storage events (`$hydrate`).
export const useMainStore = defineStore(STORE_ID, {
  state: (): MainState => defaultState(),
  persist: {
    serializer: {
      serialize: state => toPersistedRecord(state as MainState, storedRecord(), codec),
      deserialize: text => fromPersistedRecord(text, codec),
    },
  },
})
