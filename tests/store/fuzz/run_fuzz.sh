#!/usr/bin/env bash
# Builds the data-file fuzzer and the bookmark-file fuzzer (the importers'
# readers) with clang, ASan and UBSan and runs them for a bounded time
# shared between them, seeded with the committed corpus and the exchange
# tests' fixtures.
#   tests/store/fuzz/run_fuzz.sh [seconds]   (default 120, half each)
# New interesting inputs go to a scratch folder in the build, never into the
# committed corpus; a crash leaves its input in the build folder and fails.
set -euo pipefail
cd "$(dirname "$0")/../../.."
seconds=${1:-120}
store_seconds=$(((seconds + 1) / 2))
file_seconds=$((seconds - store_seconds))
build=${VELLICO_FUZZ_BUILD_DIR:-build-fuzz}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
  -DVELLICO_SANITIZE=ON -DVELLICO_FUZZ=ON -DVELLICO_GUI=OFF -DVELLICO_WERROR=ON
cmake --build "$build" --target fuzz_store_data_file

scratch="$build/fuzz-corpus"
mkdir -p "$scratch"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$build/tests/store/fuzz/fuzz_store_data_file" "$scratch" tests/store/fuzz/corpus \
  -max_total_time="$store_seconds" -max_len=32768 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$build/"

# The bookmark-file readers need Qt Core and gumbo: a build of their own with
# the Qt parts, of which only the fuzzer's libraries are built.
cmake -S . -B "$build-exchange" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
  -DVELLICO_SANITIZE=ON -DVELLICO_FUZZ=ON -DVELLICO_GUI=ON -DVELLICO_WERROR=ON
cmake --build "$build-exchange" --target fuzz_bookmark_file

file_scratch="$build-exchange/fuzz-corpus"
mkdir -p "$file_scratch"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$build-exchange/tests/app/exchange/fuzz/fuzz_bookmark_file" "$file_scratch" \
  tests/app/exchange/fixtures \
  -max_total_time="$file_seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$build-exchange/"
