// The text of a confirm dialog: the message split at every "{action}", the action word standing
// between each two pieces (shown in the dialog's colour).
export interface MessagePiece {
  text: string
  action: boolean
}

export function confirmPieces(message: string, action: string): MessagePiece[] {
  const parts = message.split('{action}')
  return parts.flatMap((text, i) => {
    const piece = { text, action: false }
    return i === 0 ? [piece] : [{ text: action, action: true }, piece]
  }).filter(p => p.text !== '')
}
