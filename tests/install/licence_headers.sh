#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file of the project says its licence in its first lines.
# usage: licence_headers.sh SOURCE_DIR
set -euo pipefail
cd "$1"
missing=0
while IFS= read -r -d '' f; do
  if ! head -n 3 "$f" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later'; then
    echo "no licence line: $f"
    missing=1
  fi
done < <(find . -path ./build -prune -o -path './.git' -prune -o -type f \
  \( -name '*.cpp' -o -name '*.h' -o -name '*.h.in' -o -name 'CMakeLists.txt' \
     -o -name '*.cmake' -o -name '*.sh' -o -name '*.py' \) -print0)
for f in tools/* bench/run bench/memory_run bench/plot .ci/run completion/*; do
  [ -f "$f" ] || continue
  if ! head -n 3 "$f" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later'; then
    echo "no licence line: $f"
    missing=1
  fi
done
exit "$missing"
