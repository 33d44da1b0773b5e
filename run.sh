#!/usr/bin/env bash
# Installs what is missing, builds into build/ and starts Tolvaren from its staged program folder,
# talking to the simulated QX-37.
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
export TOLVAREN_PROGRAMMER="${TOLVAREN_PROGRAMMER:-sim}"
cd build/app
exec ./tolvaren "$@"
