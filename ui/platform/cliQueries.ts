// The launcher's command-line client queries. Each answers the client's JSON output as text, a
// failure marker when the client exits with an error, or "" when it cannot be started.
import { invoke } from './ipc'

const query = (name: string) => () => invoke<string>(name, {})

/** The members of the room (`peer list`). */
export const getMembersByCli = query('get_members_by_cli')
/** The members' connections (`peer`, verbose). */
export const getMembersConnectionsCli = query('get_members_connections_cli')
/** The core's proxy entries (`proxy`). */
export const getMembersProxy = query('get_members_proxy')
/** The routes of the room (`route`). */
export const getRouteByCli = query('get_route_by_cli')
