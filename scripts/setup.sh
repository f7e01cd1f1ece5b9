#!/usr/bin/env bash
# Installs what building and testing need: Debian packages (only the missing ones) and the
# interface's and end-to-end tests' npm packages (only when their lock file changed).
# `setup.sh fuzz` adds clang and its libFuzzer, which only `make fuzz` needs.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-webengine-dev qt6-webchannel-dev
  nlohmann-json3-dev libcurl4-openssl-dev zlib1g-dev libbz2-dev liblzma-dev libzstd-dev
  libbrotli-dev libssl-dev libgtest-dev libgmock-dev libbenchmark-dev
  # libcap reads whether the installed core may create its virtual device; the system's setcap
  # (libcap2-bin) gives it, and setpriv (util-linux) runs the tests' launcher without it.
  libcap-dev libcap2-bin util-linux
  xvfb xauth libxcb1-dev dbus libdbus-1-dev libglib2.0-bin desktop-file-utils iproute2 iputils-ping xdg-utils
  python3 openssl 7zip libarchive-tools curl brotli zstd xz-utils
  # The interface speaks Chinese: without a CJK font its texts render as empty boxes, and
  # without the toolkit's own translations its dialogs and their buttons read English.
  fonts-noto-cjk qt6-translations-l10n
  # Names may hold emoji; without a colour emoji font they render as empty boxes.
  fonts-noto-color-emoji
  # The end-to-end tests answer the toolkit's file chooser with the keyboard of their X server.
  xdotool
)
if [ "${1:-}" = fuzz ]; then packages+=(clang libclang-rt-dev); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js may come from another source than Debian; install Debian's only when none is there.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The interface's build tools (Vite 7) need Node.js 20.19 or newer; Debian 12's own is 18.
if ! node -e 'const [a, b] = process.versions.node.split(".").map(Number); process.exit(a > 20 || (a === 20 && b >= 19) ? 0 : 1)'; then
  echo "Node.js 20.19 or newer is needed to build the interface; found $(node --version)" >&2
  exit 1
fi

npm_install() {
  local dir=$1
  [ -f "$dir/package.json" ] || return 0
  local stamp="$dir/node_modules/.lock-stamp"
  if [ -f "$stamp" ] && cmp -s "$dir/package-lock.json" "$stamp"; then return 0; fi
  echo "npm ci in $dir"
  # The registry sometimes drops a connection: try again before giving up.
  local try
  for try in 1 2 3; do
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error) && break
    [ "$try" -lt 3 ] || return 1
    echo "npm ci failed; trying again" >&2
    sleep 5
  done
  cp "$dir/package-lock.json" "$stamp"
}
npm_install ui
npm_install tests/e2e
