#!/bin/bash
# The layer check on small made-up trees: includes downward and within a
# folder pass; an include upward, or a folder the order does not name, fails
# and is named.
set -uo pipefail
check=${1:?usage: store_layers_test.sh REPOSITORY_ROOT}/tools/check_store_layers.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir -p "$tree/store/page" "$tree/store/file" "$tree/store/entry"
printf '#include "store/page/b.h"\n#include "store/table_declaration.h"\n' > "$tree/store/page/a.h"
printf '#include "store/page/a.h"\n' > "$tree/store/file/c.cpp"
printf '#include "store/file/c.h"\n#include "store/page/a.h"\n' > "$tree/store/entry/e.cpp"
out=$(bash "$check" "$tree") || fail "a tree with downward includes only was refused: $out"

printf '#include <vector>\n  #include "store/entry/e.h"\n' > "$tree/store/page/d.h"
out=$(bash "$check" "$tree") && fail "an include from page/ up to entry/ passed"
[[ $out == *"store/page/d.h:2: store/page/ includes store/entry/"* ]] || fail "not named: $out"

rm "$tree/store/page/d.h"
mkdir "$tree/store/extras"
out=$(bash "$check" "$tree") && fail "an undeclared folder passed"
[[ $out == *"store/extras/"* ]] || fail "undeclared folder not named: $out"
echo "ok"
