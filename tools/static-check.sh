#!/bin/sh
# Static analysis of the sources with cppcheck: its warning, performance and portability
# checks, the findings kept on purpose listed with their reasons in tools/cppcheck.supp.
#   tools/static-check.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
command -v cppcheck >/dev/null ||
    { echo "static-check: cppcheck is not installed (tools/install-deps.sh test)" >&2; exit 1; }
# The code only: the tests hold planted faults, bench/peer the yardstick's own program.
cppcheck --enable=warning,performance,portability --std=c++20 -I. --quiet --error-exitcode=1 \
    --suppress=missingIncludeSystem --suppressions-list=tools/cppcheck.supp \
    --template='{file}:{line}: {severity} ({id}): {message}' -j 2 game app platform programs board
echo "static-check: cppcheck found nothing in game/ app/ platform/ programs/ board/"
