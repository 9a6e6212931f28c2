#!/usr/bin/env bash
# Installs what is missing, checks that no code crosses a layer the wrong way and that the
# changed sources are formatted, then builds the whole tree twice and runs every test in both
# builds: a normal build with gcc, and one with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, both with warnings as errors. In both builds CTest runs each test
# in a process of its own, then every test binary once more in one process, shuffled, twice
# (the tests labelled "shuffled"), and every benchmark once on small inputs (labelled "bench").
# Then clang-tidy reads the changed sources, and the fuzz targets run briefly. Exits non-zero on
# any failure. The changed sources are those that differ from the commit in
# scripts/style-base (scripts/check_style.py tells how).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

echo "== layers"
python3 "$top/scripts/check_layers.py"

echo "== format of the changed sources"
python3 "$top/scripts/check_style.py" --format

echo "== normal build (gcc)"
CC=gcc CXX=g++ "$top/scripts/build.sh" "$top/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVANE_WERROR=ON
ctest --test-dir "$top/build/release" -j "$jobs" --output-on-failure

# The whole tree again, with the other compiler: what one of them lets pass, the other may not.
echo "== sanitizer build (clang)"
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
CC=clang CXX=clang++ "$top/scripts/build.sh" "$top/build/asan-clang" -DCMAKE_BUILD_TYPE=Debug \
  -DCORVANE_WERROR=ON -DCORVANE_SANITIZE=ON -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g"
ctest --test-dir "$top/build/asan-clang" -j "$jobs" --output-on-failure

echo "== fuzz targets"
CC=clang CXX=clang++ "$top/scripts/build.sh" "$top/build/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVANE_FUZZ=ON -DCORVANE_GUI=OFF -DCORVANE_TESTS=OFF -DCORVANE_BENCHMARKS=OFF \
  -DCORVANE_EXAMPLES=OFF -DCORVANE_WERROR=ON

echo "== clang-tidy over the changed sources"
python3 "$top/scripts/check_style.py" --tidy "$top/build/asan-clang" "$top/build/fuzz"

echo "== fuzzing"
mapfile -t targets < <(find "$top/build/fuzz/fuzz" -type f -name 'fuzz_*' -perm -u+x 2>/dev/null | sort)
if [ ${#targets[@]} -gt 0 ]; then
  # About a minute in all; inputs up to a megabyte, where a reader that is not linear shows.
  seconds=$((60 / ${#targets[@]}))
  [ "$seconds" -ge 15 ] || seconds=15
  for t in "${targets[@]}"; do
    name=$(basename "$t")
    corpus="$top/build/fuzz/corpus/$name"
    mkdir -p "$corpus"
    seeds=()
    [ -d "$top/fuzz/${name#fuzz_}/seeds" ] && seeds=("$top/fuzz/${name#fuzz_}/seeds")
    dict=()
    [ -f "$top/fuzz/${name#fuzz_}/${name#fuzz_}.dict" ] && dict=(-dict="$top/fuzz/${name#fuzz_}/${name#fuzz_}.dict")
    echo "-- $name for ${seconds}s"
    "$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=1048576 \
      -print_final_stats=1 "${dict[@]}" "$corpus" "${seeds[@]}"
  done
fi
echo "== all tests passed"
