#!/usr/bin/env bash
# Fails, naming the files, when a C++ source the repository tracks is not formatted to
# .clang-format (`clang-format -i FILE` formats one), or when the platform layer includes from the
# folders above it.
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

# The platform layer sits under the pet's folders: it may use src/support/ but nothing of the
# window, the character, the media or the alarm.
if upward=$(git grep -n -E '#include "(window|character|media|alarm)/' -- 'src/platform/'); then
    echo "The platform layer includes from the pet's folders (move what it needs to src/support/):" >&2
    echo "$upward" | sed 's/^/  /' >&2
    exit 1
fi
