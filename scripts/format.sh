#!/usr/bin/env bash
# Formats the tree's C++ files (src/, service/, tests/, bench/, fuzz/) with .clang-format, in place.
#   scripts/format.sh           format them
#   scripts/format.sh --check   change nothing; list the files that are not formatted, and fail if any
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${1:-}"
case "$mode" in
  ""|--check) ;;
  *) echo "usage: scripts/format.sh [--check]" >&2; exit 2 ;;
esac
mapfile -t files < <(git ls-files -- 'src/*' 'service/*' 'tests/*' 'bench/*' 'fuzz/*' |
                     grep -E '\.(cpp|cc|h|hpp)$')
if [ "$mode" = --check ]; then
  unformatted=()
  for f in "${files[@]}"; do
    clang-format --style=file --dry-run -Werror "$f" >/dev/null 2>&1 || unformatted+=("$f")
  done
  if [ ${#unformatted[@]} -gt 0 ]; then
    printf '%s\n' "${unformatted[@]}"
    echo "${#unformatted[@]} of ${#files[@]} files are not formatted (scripts/format.sh formats them)" >&2
    exit 1
  fi
  echo "all ${#files[@]} files formatted"
else
  printf '%s\0' "${files[@]}" | xargs -0 -n 16 clang-format --style=file -i
fi
