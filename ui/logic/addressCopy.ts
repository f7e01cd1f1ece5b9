// What the address copy button of the main form copies, and with which toast.

export type AddressCopy = { ok: true; text: string; toast: string } | { ok: false; message: string }

/** The IPv4 copy: the trimmed address, with a warning toast while DHCP may still change it. */
export function ipv4Copy(ipv4: string, isStart: boolean, dhcp: boolean): AddressCopy {
  const text = ipv4.trim()
  if (!text) return { ok: false, message: '没有IPV4地址，无法复制' }
  return { ok: true, text, toast: isStart || !dhcp ? '复制成功' : '复制成功,联机后IP可能会变化' }
}
