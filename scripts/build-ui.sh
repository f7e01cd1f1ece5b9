#!/usr/bin/env bash
# Builds the interface into ui/.output/public unless it is newer than every source file.
set -euo pipefail
cd "$(dirname "$0")/../ui"
out=.output/public/index.html
if [ -f "$out" ] && [ -z "$(find . -path ./node_modules -prune -o -path ./.output -prune -o -path ./.nuxt -prune -o -type f -newer "$out" -print | head -n 1)" ]; then
  exit 0
fi
echo "building the interface"
npx nuxt generate >/tmp/lanvora-ui-build.log 2>&1 || { cat /tmp/lanvora-ui-build.log; exit 1; }
