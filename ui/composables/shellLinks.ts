// Outside pages opened in the default browser; one that cannot be opened is said in the window.
import { addressOpenFailure } from '~/logic/openFailure'
import { CHAT_GROUP_URL, PROJECT_PAGE_URL } from '~/logic/settings'
import { open } from '~/platform/shell'
import { notify } from '~/composables/message'

/** Opens `address` in the default browser, or says in one line why it could not. */
export async function openAddress(address: string): Promise<void> {
  try {
    await open(address)
  } catch (e) {
    console.error(`打开 ${address}:`, e)
    notify.error(addressOpenFailure(address, { error: e }))
  }
}

export const openChatGroup = () => openAddress(CHAT_GROUP_URL)
export const openProjectPage = () => openAddress(PROJECT_PAGE_URL)
