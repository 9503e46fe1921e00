#!/usr/bin/env bash
# Sets up a fresh machine, builds from scratch and runs every test: the normal
# build, then the AddressSanitizer + UndefinedBehaviorSanitizer build. It
# builds in folders of its own (build-check/, build-check-asan/), so build/,
# which the README has users make, is left alone. One heading per phase, then
# one summary line; the exit status is 0 only when every phase passed.
# TV_TEST_JOBS sets how many tests run at once (default: one a core).
set -uo pipefail
cd "$(dirname "$0")/.."

normal=build-check
sanitized=build-check-asan
passed=0
failed=0
broken=()

phase() { printf '\n==== %s ====\n' "$*"; }

# Runs ctest in a build folder and adds its counts to the totals.
run_tests() {
  local dir=$1 log
  log=$(mktemp)
  ctest --test-dir "$dir" --output-on-failure -j "${TV_TEST_JOBS:-$(nproc)}" 2>&1 | tee "$log"
  local total bad
  total=$(sed -n 's/.* tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)
  bad=$(sed -n 's/.*, \([0-9]*\) tests failed out of.*/\1/p' "$log" | tail -1)
  rm -f "$log"
  if [ -z "$total" ]; then
    broken+=("tests in $dir did not run")
    return
  fi
  passed=$((passed + total - bad))
  failed=$((failed + bad))
  [ "$bad" -eq 0 ] || broken+=("$bad failed in $dir")
}

phase "setup"
scripts/setup.sh || broken+=("setup")

phase "build ($normal, from scratch)"
rm -rf "$normal"
if scripts/build.sh "$normal"; then
  phase "tests ($normal)"
  run_tests "$normal"
else
  broken+=("build of $normal")
fi

phase "sanitizer build ($sanitized, ASan+UBSan, from scratch)"
rm -rf "$sanitized"
if scripts/build.sh "$sanitized" -DTV_SANITIZE=ON; then
  phase "tests ($sanitized)"
  UBSAN_OPTIONS=print_stacktrace=1 run_tests "$sanitized"
else
  broken+=("build of $sanitized")
fi

phase "summary"
if [ ${#broken[@]} -eq 0 ]; then
  echo "$passed passed, $failed failed"
  exit 0
fi
echo "$passed passed, $failed failed ($(IFS=';'; echo "${broken[*]}"))"
exit 1
