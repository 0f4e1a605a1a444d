#!/usr/bin/env bash
# Every C++ file of the tree follows .clang-format; lists the ones that do not and fails.
set -euo pipefail
cd "$(dirname "$0")/.."
CF=$(command -v clang-format-14 || command -v clang-format)
AREAS=(libs external plugin tools tests bench fuzz)
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t FILES < <(git ls-files -- "${AREAS[@]}" | grep -E '\.(cpp|cc|cxx|c|h|hpp)$')
else
  mapfile -t FILES < <(find "${AREAS[@]}" -type f -regex '.*\.\(cpp\|cc\|cxx\|c\|h\|hpp\)$' | sort)
fi
# clang-format names each file it would change in its first complaint; several files a call, all cores.
# Anything it says is a failure.
OUT=$(printf '%s\0' "${FILES[@]}" | xargs -0 -P "$(nproc)" -n 16 "$CF" --dry-run --Werror 2>&1 || true)
if [ -n "$OUT" ]; then
  BAD=$(printf '%s\n' "$OUT" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
  if [ -n "$BAD" ]; then
    echo "These files do not follow .clang-format (fix with: $CF -i <file>):"
    printf '%s\n' "$BAD" | sed 's/^/  /'
  else
    printf '%s\n' "$OUT" | head -n 20
  fi
  exit 1
fi
echo "format: ${#FILES[@]} C++ files follow .clang-format"
