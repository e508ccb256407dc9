#!/usr/bin/env bash
# Fails when a source file includes across the floors of the house:
#   app -> trace -> routetree -> settings -> platform
# A floor may include its own headers and those of any floor below it, never
# one above. resources/ is data (ids and templates): every floor above the
# platform may include it; it includes only itself and the platform's types.
# The platform includes nothing of ours. Qt is included only under
# platform/ui/. tests/, bench/ and fuzz/ stand outside the floors and may
# include any of them, but only platform/ui and tests/ and bench/ (which
# drive real widgets) may include Qt.
#
# Usage: scripts/check-layers.sh [ROOT]   (default: this repository)
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2

# The rank of each floor; a file may include a floor of equal or lower rank.
declare -A rank=([platform]=1 [settings]=2 [routetree]=3 [trace]=4 [app]=5)
floors="app trace routetree settings platform resources"

failures=0
complain() {
    printf '%s:%s: %s\n' "$1" "$2" "$3"
    failures=$((failures + 1))
}

# The floor of a path inside the repository ("" for tests, bench and fuzz).
floorOf() {
    local top=${1%%/*}
    case " $floors " in *" $top "*) printf '%s' "$top" ;; esac
}

# May a file on floor $1 include a header of floor $2?
allowed() {
    local from=$1 to=$2
    [ "$from" = "$to" ] && return 0
    case $from in
    "") return 0 ;;
    platform) return 1 ;;
    resources) [ "$to" = platform ] ;;
    *) [ "$to" = resources ] || { [ -n "${rank[$to]:-}" ] && [ "${rank[$to]}" -lt "${rank[$from]}" ]; } ;;
    esac
}

while IFS= read -r -d '' file; do
    file=${file#./}
    from=$(floorOf "$file")
    dir=$(dirname "$file")
    while IFS=: read -r line text; do
        if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<(Q[A-Za-z0-9_/]*)\> ]]; then
            case $file in platform/ui/* | tests/* | bench/*) ;;
            *) complain "$file" "$line" "Qt (<${BASH_REMATCH[1]}>) is included only under platform/ui" ;;
            esac
            continue
        fi
        [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
        target=${BASH_REMATCH[1]}
        # A name relative to the including file's folder, as the compiler
        # looks it up first.
        if [ -e "$dir/$target" ]; then
            target=$(realpath -m --relative-to=. "$dir/$target")
        fi
        to=$(floorOf "$target")
        [ -n "$to" ] || continue
        allowed "$from" "$to" ||
            complain "$file" "$line" "${from} may not include ${target} (floor ${to})"
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file")
done < <(find . \( -path ./build -o -path ./.git \) -prune -o -type f \
    \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cc' -o -name '*.cpp' \) -print0)

if [ "$failures" -gt 0 ]; then
    echo "check-layers: $failures include(s) across the floors (app > trace > routetree > settings > platform)"
    exit 1
fi
echo "check-layers: every include keeps to the floors"
