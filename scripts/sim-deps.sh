#!/usr/bin/env bash
# Installs the PLC simulator's Node.js packages (sim/package-lock.json) into sim/node_modules,
# when they are missing or older than the lock file.
set -euo pipefail
sim="$(cd "$(dirname "$0")/../sim" && pwd)"
stamp="$sim/node_modules/.package-lock.json"
if [ -f "$stamp" ] && [ "$stamp" -nt "$sim/package-lock.json" ]; then
    exit 0
fi
echo "Installing the PLC simulator's packages (npm ci)"
cd "$sim"
npm ci --no-audit --no-fund --loglevel=error
