// Answers of the command-line client queries: JSON text, one of these markers when the client
// exits with an error, or the empty text when it cannot be started.

export const CLI_FAILED_TO_CONNECT = '_LanvoraGameCliFailedToConnect_'
export const CLI_FAILED_TO_GET_CONNECTIONS = '_LanvoraGameCliFailedToGetConnections_'
export const CLI_FAILED_TO_GET_PROXY = '_LanvoraGameCliFailedToGetProxy_'

export type JsonObject = Record<string, unknown>

export const isJsonObject = (v: unknown): v is JsonObject => typeof v === 'object' && v !== null && !Array.isArray(v)

/** The objects of an answer that is a JSON list; null when the answer is no JSON list. */
export function parseObjectList(answer: string): JsonObject[] | null {
  let parsed: unknown
  try {
    parsed = JSON.parse(answer)
  } catch {
    return null
  }
  return Array.isArray(parsed) ? parsed.filter(isJsonObject) : null
}

/** A JSON value as plain text: a list as its entries joined by commas, a number in decimal, nothing as "". */
export function valueText(value: unknown): string {
  if (value === null || value === undefined) return ''
  if (Array.isArray(value)) return value.map(valueText).join(',')
  if (typeof value === 'string') return value
  if (typeof value === 'number' || typeof value === 'boolean') return String(value)
  return JSON.stringify(value)
}

/** The member `prop` of an answer's object as plain text. */
export const fieldText = (row: JsonObject, prop: string): string => valueText(row[prop])
