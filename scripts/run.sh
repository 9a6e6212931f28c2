#!/usr/bin/env bash
# Installs what is missing, builds Corvane and starts it; arguments go to the program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh" "$top/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_WERROR=ON
exec "$top/build/release/src/shell/corvane" "$@"
