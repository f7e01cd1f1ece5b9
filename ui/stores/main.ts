import { defineStore } from 'pinia'

// The interface's settings; persisted in local storage under `__kzp_persisted_main`.
export const useMainStore = defineStore('main', {
  state: () => ({}),
  persist: true,
})
