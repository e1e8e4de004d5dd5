#!/usr/bin/env bash
# clang-tidy's performance checks over the project's own C++ sources, every finding an error.
#   scripts/tidy.sh [BUILD_DIR]   (default build-test; configured and built here when it has no
#                                  compile_commands.json, so generated headers exist)
# JOBS sets the parallel runs (default: the processor count); TIDY_FILES, a regular expression
# on the path from the source root, checks only the files it matches (default: all).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build="${1:-build-test}"
jobs="${JOBS:-$(nproc)}"
if [ ! -f "$build/compile_commands.json" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOR_WERROR=ON \
        -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
fi
# Generated sources (moc, resources, embedded files) must exist before their includers are read.
cmake --build "$build" -j"$jobs"
# Our own sources: not what CMake generates into the build folder.
mapfile -t sources < <(python3 - "$build/compile_commands.json" "$root" "${TIDY_FILES:-}" <<'PY'
import json, os, re, sys
root = sys.argv[2]
only = re.compile(sys.argv[3] or "")
seen = set()
for entry in json.load(open(sys.argv[1])):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    rel = os.path.relpath(path, root)
    if rel.split(os.sep)[0] in ("src", "service", "tests", "bench", "fuzz") and only.search(rel) and path not in seen:
        seen.add(path)
        print(path)
PY
)
echo "clang-tidy (performance-*) over ${#sources[@]} files, $jobs at a time"
# The compiler's own warnings are the g++ build's business (-Werror there), so clang's are off here;
# our headers only, never Qt's or the system's.
# Each file's "N warnings generated." counts the silenced compiler warnings, and run-clang-tidy
# echoes each file's clang-tidy command line: noise, left out (a finding still prints with its
# file and line, and fails the run through pipefail).
run-clang-tidy -quiet -p "$build" -j "$jobs" -config="{Checks: '-*,performance-*', WarningsAsErrors: 'performance-*'}" \
  -header-filter="^$root/(src|service|tests|bench|fuzz)/" -extra-arg=-Wno-everything \
  "${sources[@]}" 2>&1 | { grep -Ev '^[0-9]+ warnings? generated\.$|^clang-tidy(-[0-9]+)? .* -p=' || true; }
