// Runs a granted system program (netsh, ping) to its end with its output decoded as that program
// prints it on this system.
import { platformOf, programOutputEncoding } from '~/logic/platformKind'
import { Command, type ExecuteOutput } from '~/platform/shell'

export const thisPlatform = () => platformOf(navigator.userAgent)

export function runSystemProgram(program: string, args: string[]): Promise<ExecuteOutput> {
  return Command.create(program, args, { encoding: programOutputEncoding(thisPlatform()) }).execute()
}
