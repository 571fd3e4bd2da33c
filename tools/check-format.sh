#!/bin/sh
# Checks that the sources follow their format: the C and C++ and the page's JavaScript
# .clang-format, the Python tools black (pyproject.toml); with --fix, rewrites them.
#   tools/check-format.sh [--fix]
# bench/peer/ holds the yardstick's own program and is left as it came.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
format=$(command -v clang-format || command -v clang-format-14 || true)
[ -n "$format" ] || { echo "check-format: clang-format is not installed (tools/install-deps.sh test)" >&2; exit 1; }
command -v black >/dev/null || { echo "check-format: black is not installed (tools/install-deps.sh test)" >&2; exit 1; }
list() {  # the files named *.EXT..., outside the build folders
    find . -path ./.git -prune -o -path './build*' -prune -o -path ./bench/peer -prune -o -type f \( "$@" \) -print |
        sort
}
clang_files=$(list -name '*.cpp' -o -name '*.hpp' -o -name '*.c' -o -name '*.h' -o -name '*.js')
python_files=$(list -name '*.py')
if [ "${1:-}" = --fix ]; then
    echo "$clang_files" | xargs "$format" -i
    echo "$python_files" | xargs black -q
    exit 0
fi
report=$(mktemp)
trap 'rm -f "$report"' EXIT
failed=0
if ! echo "$clang_files" | xargs "$format" --dry-run -Werror 2>"$report"; then
    sed -nE 's/^(.*):[0-9]+:[0-9]+: error: .*/\1/p' "$report" | sort -u >&2
    failed=1
fi
if ! echo "$python_files" | xargs black --check 2>"$report"; then
    sed -nE 's/^would reformat (.*)/\1/p' "$report" >&2
    failed=1
fi
if [ $failed -ne 0 ]; then
    echo "check-format: the files above differ from their format; tools/check-format.sh --fix rewrites them" >&2
    exit 1
fi
echo "check-format: $(echo "$clang_files" | wc -l) files follow .clang-format, $(echo "$python_files" | wc -l) black"
