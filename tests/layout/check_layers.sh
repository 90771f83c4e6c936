#!/usr/bin/env bash
# The tree's layers, as the README's map draws them: each folder includes from itself and from the
# folders below it only (a feature never from another feature; platform/ never from a feature;
# inside platform/, the data layer from nothing above it, the models from the data layer only).
# Prints every include that crosses a line it may not cross.
set -euo pipefail
src=${VELMORA_SOURCE_DIR:?}
cd "$src"
platform="platform/ui platform/db platform/widgets platform/report platform/xls platform/charts platform/models platform/pdf"
declare -A may=(
  [platform/ui]="platform/ui"
  [platform/pdf]="platform/pdf"
  [platform/xls]="platform/xls"
  [platform/db]="platform/db"
  [platform/models]="platform/db platform/models"
  [platform/charts]="platform/pdf platform/ui platform/charts"
  [platform/report]="platform/pdf platform/ui platform/report"
  [platform/widgets]="platform/db platform/models platform/ui platform/widgets"
  [data]="$platform data"
  [complaint]="$platform data complaint"
  [signin]="$platform data signin"
  [registries]="$platform data registries"
  [intake]="$platform data complaint intake"
  [processing]="$platform data complaint processing"
  [tracking]="$platform data complaint tracking"
)
bad=0
for folder in "${!may[@]}"; do
  [ -d "$folder" ] || continue
  while IFS=: read -r file line inc; do
    target=$(sed -E 's/.*#include "([a-z_]+)(\/[a-z_]+)?\/.*/\1\2/' <<<"$inc")
    # platform/x/y.h names folder platform/x; data/schema/x.h names data.
    case $target in platform/*) ;; *) target=${target%%/*} ;; esac
    ok=0
    for allowed in ${may[$folder]}; do [ "$target" = "$allowed" ] && ok=1; done
    [ "$ok" = 1 ] || { echo "$file:$line: $folder may not include from $target: $inc"; bad=1; }
  done < <(grep -rnE '^#include "[a-z_]+/' "$folder" --include='*.cpp' --include='*.h' || true)
done
exit "$bad"
