#!/usr/bin/env bash
# Every src/ folder includes only itself and the folders before it in this order.
set -u
order=(public platform messaging shell logging accounts alerts detectors rules app)
src="${1:-$(dirname "$0")/../../src}"
rank() { local i; for i in "${!order[@]}"; do [[ "${order[$i]}" == "$1" ]] && echo "$i" && return; done; echo -1; }
bad=0
for dir in "${order[@]}"; do
  mine=$(rank "$dir")
  while IFS= read -r line; do
    file=${line%%:*}
    used=$(sed -E 's/.*#include "([a-z]+)\/.*/\1/' <<<"$line")
    r=$(rank "$used")
    if (( r < 0 || r > mine )); then echo "layering: $file includes $used/ (above $dir/)"; bad=1; fi
  done < <(grep -rnE '^#include "[a-z]+/' "$src/$dir" 2>/dev/null)
done
(( bad )) && exit 1
echo "layering: ${order[*]}"
