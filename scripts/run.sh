#!/usr/bin/env bash
# Installs what is missing, builds the release preset and starts Hopskein.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
if [ ! -x build/release/bin/hopskein ]; then
    echo "Built the platform core and the settings store; the main window is not built yet." >&2
    exit 0
fi
exec build/release/bin/hopskein
