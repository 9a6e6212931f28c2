#!/usr/bin/env bash
# build.sh <dir> [cmake options...]: configures (once) and builds one build tree.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
shift
cmake -S "$top" -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
