#!/usr/bin/env bash
# Installs what is missing, builds a normal and a sanitizer configuration and runs every test of both;
# the tests where the socket watcher's thread runs also run in a ThreadSanitizer build of their own.
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOLVAREN_SANITIZE=ON -DTOLVAREN_BENCH=OFF
cmake --build build-asan -j "$jobs"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVAREN_TSAN=ON -DTOLVAREN_BENCH=OFF
cmake --build build-tsan -j "$jobs" --target ui_autorun_test ui_socket_watcher_test
status=0
ctest --test-dir build --output-on-failure -j "$jobs" || status=1
# The soak's heap and thread counts mean nothing under the sanitizer's allocator; it runs above only.
ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE soak || status=1
# Any report fails a test; tests/tsan.supp silences only reports wholly inside Qt's own libraries.
TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threaded || status=1
exit $status
