#!/bin/bash
# Checks that the table store's folders form layers: a file in store/X/ may
# include headers of store/X/, of the folders below X and of store/ itself
# (the program-facing headers), never of a folder above it.
#
#   usage: tools/check_store_layers.sh [REPOSITORY_ROOT]
#
# Prints every include that goes up or names an undeclared folder and ends
# with 1; ends with 0 when there is none.
set -euo pipefail

# Lowest first; store/README.md explains each.
layers=(declarations page file integrity key table entry)

root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
store=$root/store
[[ -d $store ]] || { echo "check_store_layers: no store/ folder in $root" >&2; exit 2; }

rank_of() {
  local i
  for i in "${!layers[@]}"; do
    [[ ${layers[$i]} == "$1" ]] && { echo "$i"; return; }
  done
  echo -1
}

faults=0
for dir in "$store"/*/; do
  folder=$(basename "$dir")
  rank=$(rank_of "$folder")
  if ((rank < 0)); then
    echo "store/$folder/: a folder the layer order does not name (add it to tools/check_store_layers.sh)"
    faults=$((faults + 1))
    continue
  fi
  while IFS=: read -r file line target; do
    [[ -n $file ]] || continue
    [[ $target == "$folder" ]] && continue
    target_rank=$(rank_of "$target")
    if ((target_rank < 0 || target_rank > rank)); then
      echo "${file#"$root"/}:$line: store/$folder/ includes store/$target/, which is not below it"
      faults=$((faults + 1))
    fi
  done < <(grep -HnoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"store/[a-z_]+/' \
             "$dir"*.h "$dir"*.cpp 2>/dev/null |
           sed -E 's|^([^:]+):([0-9]+):.*"store/([a-z_]+)/$|\1:\2:\3|')
done

if ((faults > 0)); then
  echo "$faults include(s) break the store's layer order: ${layers[*]}"
  exit 1
fi
echo "store layers hold: ${layers[*]}"
