// The text of a console call as the log receives it: each argument in order, a text unchanged,
// anything else as JSON, or, when it has no JSON form (a value referring to itself, a function),
// as its plain text form; separated by spaces.
export function consoleMessage(args: readonly unknown[]): string {
  return args.map(asText).join(' ')
}

function asText(value: unknown): string {
  if (typeof value === 'string') return value
  try {
    const json = JSON.stringify(value)
    if (json !== undefined) return json
  }
  catch {
    // falls through to the plain form
  }
  try {
    return String(value)
  }
  catch {
    return Object.prototype.toString.call(value)
  }
}
