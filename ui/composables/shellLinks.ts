// Outside pages opened in the default browser.
import { CHAT_GROUP_URL, PROJECT_PAGE_URL } from '~/logic/settings'
import { open } from '~/platform/shell'

export const openChatGroup = () => open(CHAT_GROUP_URL)
export const openProjectPage = () => open(PROJECT_PAGE_URL)
