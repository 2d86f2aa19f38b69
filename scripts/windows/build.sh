#!/usr/bin/env bash
# Builds the Windows program and what ships it, into build/windows/:
#   tavelin-VERSION-win64.zip        the program folder: tavelin.exe, the DLLs and plugins it
#                                    needs, the demo pack beside it
#   tavelin-VERSION-win64-setup.exe  the per-user NSIS installer of the same folder
# The cross Qt is built first if the cache has none (scripts/windows/toolchain.sh); the demo pack
# comes from a native build (build/windows/native), since espeak-ng has no Windows build.
#   scripts/windows/build.sh [--werror]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
out=build/windows
werror=OFF
[ "${1:-}" = --werror ] && werror=ON
[ -n "${CI:-}" ] && werror=ON
jobs=${TAVELIN_JOBS:-$(nproc)}

start=$(date +%s)
prefix=$(scripts/windows/toolchain.sh | tail -n1)

# Native: the demo pack, her icon, and the tools the Windows end-to-end tests use from the Linux
# side.
cmake -S . -B "$out/native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVELIN_WARNINGS_AS_ERRORS=$werror >/dev/null
cmake --build "$out/native" -j "$jobs" --target demo_assets tavelin_windows_icon \
    tavelin-test-assets tavelin-screen-grab

cmake -S . -B "$out/tree" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" \
    -DTAVELIN_WIN_QT_PREFIX="$prefix" -DTAVELIN_WARNINGS_AS_ERRORS=$werror \
    -DTAVELIN_DEMO_PACK_DIR="$PWD/$out/native/demo-assets" \
    -DTAVELIN_WIN_ICON="$PWD/$out/native/packaging/windows/icon/tavelin.ico" >/dev/null
cmake --build "$out/tree" -j "$jobs"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/tree/CMakeCache.txt")
rm -f "$out/tavelin-$version-win64.zip" "$out/tavelin-$version-win64-setup.exe"
(cd "$out/tree" && cpack -G "ZIP;NSIS" -C RelWithDebInfo >/dev/null)
cp "$out/tree/tavelin-$version-win64.zip" "$out/tree/tavelin-$version-win64-setup.exe" "$out/"
echo "build.sh: $out/tavelin-$version-win64.zip and $out/tavelin-$version-win64-setup.exe in $(( $(date +%s) - start )) s"
