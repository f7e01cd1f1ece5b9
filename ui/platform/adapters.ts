// The launcher's command that lists this machine's network adapters.
import type { AdapterEntry } from '../logic/forceBind'
import { invoke } from './ipc'

export type { AdapterEntry }

/** Each adapter as its name and its description, in the system's order. */
export const getNetworkAdapterGuids = () => invoke<AdapterEntry[]>('get_network_adapter_guids', {})
