#!/usr/bin/env bash
# Local identity provider (tools/idp): Node.js from Debian when no node is on the PATH, then the
# npm packages exactly as package-lock.json pins them. Idempotent and quiet when nothing changes.
set -euo pipefail

idp="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../tools/idp" && pwd)"

if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  if [ -z "$(find /var/lib/apt/lists -maxdepth 1 -name '*Packages*' -mtime -1 2>/dev/null | head -n1)" ]; then
    $SUDO apt-get update -qq
  fi
  # A node from elsewhere (for example NodeSource) already ships npm; only add what is missing.
  pkgs=()
  command -v node >/dev/null 2>&1 || pkgs+=(nodejs)
  command -v npm >/dev/null 2>&1 || pkgs+=(npm)
  echo "install-deps: installing ${pkgs[*]}"
  $SUDO apt-get install -y -qq --no-install-recommends "${pkgs[@]}" >/dev/null
fi

# npm ci rewrites node_modules from the lock; skip it while node_modules is newer than the lock.
marker="$idp/node_modules/.package-lock.json"
if [ ! -e "$marker" ] || [ "$idp/package-lock.json" -nt "$marker" ]; then
  echo "install-deps: npm ci in tools/idp"
  (cd "$idp" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi
