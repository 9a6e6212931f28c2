#!/usr/bin/env bash
# Installs what is missing, builds Corvane and starts it; arguments go to the program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh" "$top/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_WERROR=ON
app="$top/build/release/src/shell/corvane"
if [ -x "$app" ]; then
  exec "$app" "$@"
fi
demo="$top/build/release/examples/pm-demo/pm-demo"
if [ -x "$demo" ]; then
  echo "The application is not built yet: starting the window-system demo instead."
  exec "$demo" "$@"
fi
echo "The application is not built yet; nothing to start." >&2
exit 1
