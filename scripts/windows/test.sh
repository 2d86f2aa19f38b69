#!/usr/bin/env bash
# The Windows stage of ./test: builds the program, the zip and the installer (scripts/windows/
# build.sh, which reuses the cached cross Qt), then runs inside a private test desktop the unit
# suites as .exe files under Wine (ctest, through scripts/windows/wine-run.sh) and the end-to-end
# tests of the shipped program (tests/e2e/windows/).
#   scripts/windows/test.sh [CTEST ARGS...]   the arguments select unit suites (-R NAME)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
start=$(date +%s)
scripts/windows/build.sh --werror
built=$(date +%s)

out=build/windows
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/tree/CMakeCache.txt")
# The suites' prefix is made once and copied for each suite (wine-run.sh), so no two share a
# registry or a wineserver; the end-to-end tests make theirs.
export WINEPREFIX=${TMPDIR:-/tmp}/tavelin-wine-suites-$(id -u)
export TAVELIN_WINE_PRIVATE_PREFIX=1
status=0
scripts/with-desktop.sh ctest --test-dir "$out/tree" --output-on-failure --no-tests=error \
    -j "${TAVELIN_JOBS:-$(nproc)}" "$@" || status=$?

for script in test_windows_program.py test_windows_desktop.py; do
    TAVELIN_WIN_VERSION=$version \
    TAVELIN_WIN_ZIP=$PWD/$out/tavelin-$version-win64.zip \
    TAVELIN_WIN_SETUP=$PWD/$out/tavelin-$version-win64-setup.exe \
    TAVELIN_TEST_ASSETS=$PWD/$out/native/tools/test-assets/tavelin-test-assets \
    TAVELIN_SCREEN_GRAB=$PWD/$out/native/tests/tavelin-screen-grab \
    TAVELIN_SCREENSHOT=${TAVELIN_SCREENSHOT:-$PWD/$out/windows-program-under-wine.png} \
    TAVELIN_SHELL_SCREENSHOT=${TAVELIN_SHELL_SCREENSHOT:-$PWD/$out/started-by-the-shell.png} \
    TAVELIN_ICON_PNG=${TAVELIN_ICON_PNG:-$PWD/$out/tavelin-icon-256.png} \
    PYTHONDONTWRITEBYTECODE=1 \
        scripts/with-desktop.sh python3 "tests/e2e/windows/$script" || status=$?
done

echo "windows stage: build $(( built - start )) s, tests $(( $(date +%s) - built )) s, status $status"
exit $status
