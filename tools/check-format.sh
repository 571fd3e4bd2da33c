#!/bin/sh
# Checks that the C and C++ sources follow .clang-format; with --fix, rewrites them.
#   tools/check-format.sh [--fix]
# bench/peer/ holds the yardstick's own program and is left as it came.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
format=$(command -v clang-format || command -v clang-format-14 || true)
[ -n "$format" ] || { echo "check-format: clang-format is not installed (tools/install-deps.sh test)" >&2; exit 1; }
files=$(find . -path ./.git -prune -o -path './build*' -prune -o -path ./bench/peer -prune \
             -o -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.c' -o -name '*.h' \) -print | sort)
if [ "${1:-}" = --fix ]; then
    echo "$files" | xargs "$format" -i
    exit 0
fi
report=$(mktemp)
trap 'rm -f "$report"' EXIT
if ! echo "$files" | xargs "$format" --dry-run -Werror 2>"$report"; then
    sed -nE 's/^(.*):[0-9]+:[0-9]+: error: .*/\1/p' "$report" | sort -u >&2
    echo "check-format: the files above differ from .clang-format; tools/check-format.sh --fix rewrites them" >&2
    exit 1
fi
echo "check-format: $(echo "$files" | wc -l) files follow .clang-format"
