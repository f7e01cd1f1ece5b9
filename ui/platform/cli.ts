// Matches of the program's command-line arguments against the declared flags.
import { invoke } from './ipc'

export interface ArgMatch {
  value: boolean
  occurrences: number
}

export interface CliMatches {
  args: Record<string, ArgMatch>
  subcommand: null
}

/** For example `(await getMatches()).args['task-auto-start'].value`. */
export function getMatches(): Promise<CliMatches> {
  return invoke<CliMatches>('cli:cli_matches')
}
