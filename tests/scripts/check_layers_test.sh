#!/usr/bin/env bash
# scripts/check-layers.sh against the repository and against small trees with
# one planted include each: the cases that must pass and those that must fail.
set -uo pipefail
script=$(cd "$(dirname "$0")/../../scripts" && pwd)/check-layers.sh
repo=$(cd "$(dirname "$0")/../.." && pwd)
failed=0

bash "$script" "$repo" >/dev/null || { echo "FAIL: the repository itself"; bash "$script" "$repo"; failed=1; }

# file | its include line | expected exit status
cases=(
    'app/a.cpp|#include "trace/route_tracer.h"|0'
    'app/a.cpp|#include "platform/ui/ui.h"|0'
    'trace/t.cpp|#include "resources/resource.h"|0'
    'routetree/r.cpp|#include "settings/settings_store.h"|0'
    'resources/x.cpp|#include "platform/ui/resource_types.h"|0'
    'tests/gui/g.cpp|#include "app/main_window.h"|0'
    'platform/ui/w.cpp|#include <QWidget>|0'
    'trace/t.cpp|#include "app/main_window.h"|1'
    'settings/s.cpp|#include "routetree/route_tree.h"|1'
    'routetree/r.cpp|#include "trace/route_tracer.h"|1'
    'platform/p.cpp|#include "settings/settings_store.h"|1'
    'platform/p.cpp|#include "resources/resource.h"|1'
    'resources/x.cpp|#include "settings/settings_store.h"|1'
    'settings/s.cpp|#include <QString>|1'
    'platform/echo/e.cpp|#  include <QtCore/QObject>|1'
    'settings/s.cpp|#include "../trace/route_tracer.h"|1'
)
for c in "${cases[@]}"; do
    IFS='|' read -r file include want <<<"$c"
    tree=$(mktemp -d)
    mkdir -p "$tree/$(dirname "$file")" "$tree/trace" "$tree/app" "$tree/routetree" "$tree/settings" \
        "$tree/resources" "$tree/platform/ui"
    : >"$tree/trace/route_tracer.h"
    printf '%s\nint planted;\n' "$include" >"$tree/$file"
    bash "$script" "$tree" >/dev/null
    got=$?
    rm -rf "$tree"
    if [ "$got" != "$want" ]; then
        echo "FAIL: $file with '$include' gave $got, expected $want"
        failed=1
    fi
done
[ "$failed" = 0 ] && echo "check-layers: every planted case as expected"
exit "$failed"
