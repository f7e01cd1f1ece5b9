// The relay-server selection of the main form: typed protocol prefixes move to the protocol
// selection, typed servers join the offer.
import { uniq } from 'lodash-es'
import { protocolList } from './helpers'

export interface ServerChoice {
  serverUrl: string[]
  protocol: string[]
  basePeers: string[]
}

/** The protocol a server text begins with ("tcp://", "UDP:\\\\", ...), or undefined. */
function prefixProtocol(server: string): string | undefined {
  const text = server.replace(/\\/g, '/').toLowerCase()
  return protocolList().find(p => text.startsWith(`${p}://`))
}

export function onServerSelectionChange(choice: ServerChoice): ServerChoice {
  const noted = protocolList().filter(p => choice.serverUrl.some(s => prefixProtocol(s) === p))
  const serverUrl = choice.serverUrl.map((s) => {
    const p = prefixProtocol(s)
    return p ? s.slice(p.length + 3) : s
  })
  return {
    serverUrl,
    protocol: uniq([...choice.protocol, ...noted]),
    basePeers: uniq([...serverUrl, ...choice.basePeers]),
  }
}

/** The selection and the offer without `entry`; an emptied selection takes the first offered server. */
export function removeBasePeer(entry: string, serverUrl: string[], basePeers: string[]): Pick<ServerChoice, 'serverUrl' | 'basePeers'> {
  if (!basePeers.includes(entry)) return { serverUrl, basePeers }
  const peers = uniq(basePeers.filter(p => p !== entry))
  let selected = serverUrl.filter(s => s !== entry)
  if (peers.length && selected.length === 0) selected = [peers[0]]
  return { serverUrl: selected, basePeers: peers }
}
