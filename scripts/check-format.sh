#!/usr/bin/env bash
# Fails, naming the files, when a C++ source the repository tracks is not formatted to
# .clang-format. `clang-format -i FILE` formats one.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
report=$(mktemp)
trap 'rm -f "$report"' EXIT
if ! clang-format --dry-run --Werror "${sources[@]}" 2>"$report"; then
    echo "Not formatted to .clang-format (run clang-format -i on them):" >&2
    grep -e '-Wclang-format-violations' "$report" | cut -d: -f1 | sort -u | sed 's/^/  /' >&2
    exit 1
fi
