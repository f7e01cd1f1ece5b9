// The launcher's command for the public node-list service.
import { invoke } from './ipc'

/**
 * One page of the service's node list: its body text unchanged, or a text beginning with
 * "_LanvoraGameFetchNodesError_" when the request failed.
 */
export const fetchNodesList = (page: number, limit: number) => invoke<string>('fetch_nodes_list', { page, limit })
