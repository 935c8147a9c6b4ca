#!/usr/bin/env bash
# Runs the fuzz targets of a build made by `make fuzz` (afl-g++, sanitizers on):
#   tools/fuzz.sh BUILD SECONDS [ci|""] [fuzz_json fuzz_gml ...]   (no names: every fuzz_* built)
# Seeds come from ../shared/data and the tests' fixtures (fuzz/ziarna.py), the project and
# working files from the targets themselves (--ziarno). Every seed is run first; then afl-fuzz runs
# each target for SECONDS with a fixed random seed. A crash fails the run and is named (its
# case is kept under BUILD/afl/wyniki/<target>/default/crashes); hangs are only counted.
# With "ci" only the seeds decide: what a few seconds of chance find, or an afl-fuzz that
# cannot start in the environment, is reported loudly but cannot turn CI red at random.
set -uo pipefail
build=$(cd "$1" && pwd)
sekundy=$2
tryb=${3:-}
shift $(( $# < 3 ? $# : 3 ))
cele=("$@")
if [ ${#cele[@]} -eq 0 ]; then
  for exe in "$build"/fuzz/fuzz_*; do [ -x "$exe" ] && cele+=("${exe##*/}"); done
fi
root=$(cd "$(dirname "$0")/.." && pwd)
praca=$build/afl
rm -rf "$praca/ziarna"
python3 "$root/fuzz/ziarna.py" "$root/../shared/data" "$praca/ziarna" "$root/tests/data" 2>/dev/null ||
  { echo "seeds: ../shared/data missing?"; exit 1; }
# The files of the program's own formats are made by the targets that read them.
for cel in projekt rcn_plik; do
  if [ -x "$build/fuzz/fuzz_$cel" ]; then
    mkdir -p "$praca/ziarna/$cel"
    "$build/fuzz/fuzz_$cel" --ziarno "$praca/ziarna/$cel/maly" || { echo "fuzz_$cel: no seed"; exit 1; }
  fi
done

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:symbolize=0:allocator_may_return_null=1
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1
export AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 AFL_NO_AFFINITY=1 AFL_NO_UI=1
export AFL_SKIP_CRASHES=0 AFL_FAST_CAL=1
blad=0
for nazwa in "${cele[@]}"; do
  cel=${nazwa#fuzz_}
  exe=$build/fuzz/fuzz_$cel
  ziarna=$praca/ziarna/$cel
  for z in "$ziarna"/*; do
    if ! "$exe" < "$z" > /dev/null 2>&1; then
      echo "fuzz_$cel: a seed fails: $z"
      blad=1
    fi
  done
  wyniki=$praca/wyniki/$cel
  rm -rf "$wyniki"
  mkdir -p "$praca/wyniki"
  afl-fuzz -V "$sekundy" -s 1 -m none -t 5000 -i "$ziarna" -o "$wyniki" -- "$exe" > "$praca/$cel.log" 2>&1
  staty=$wyniki/default/fuzzer_stats
  if [ ! -f "$staty" ]; then
    echo "fuzz_$cel: afl-fuzz did not start (log: $praca/$cel.log)"
    tail -n 5 "$praca/$cel.log" | sed 's/\x1b\[[0-9;]*[A-Za-z]//g'
    [ "$tryb" = ci ] || blad=1
    continue
  fi
  wykonania=$(sed -n 's/^execs_done *: *//p' "$staty")
  awarie=$(find "$wyniki/default/crashes" -type f -name 'id:*' 2>/dev/null | wc -l)
  zawieszenia=$(find "$wyniki/default/hangs" -type f -name 'id:*' 2>/dev/null | wc -l)
  echo "fuzz_$cel: $wykonania runs in ${sekundy} s, $awarie crashes, $zawieszenia hangs"
  if [ "$awarie" -gt 0 ]; then
    [ "$tryb" = ci ] && echo "WARNING: fuzz_$cel crashed on these cases; run it on one to see where:"
    find "$wyniki/default/crashes" -type f -name 'id:*' | head -n 5
    [ "$tryb" = ci ] || blad=1
  fi
done
exit $blad
