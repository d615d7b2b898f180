#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# quarvel-batch as scripts and schedulers meet it: failed writes, signals,
# pipes, awkward files and huge grids, driven through real processes.
set -uo pipefail
BATCH=$(realpath -- "$1")
STORE=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

grid=(--format csv RelativeRisk=0.5:0.95:0.001 RandomizedOD=20:300:20 Maximum,TrialLength=1460
      HazardFinalMagnitude=0.7 RecruitmentPeriod=365)
small=(--format csv RelativeRisk=0.5:0.95:0.01 RandomizedOD=20:300:20 Maximum,TrialLength=200 HazardFinalMagnitude=0.7)

# A failed write is exit 1 with its cause, for a grid, a single run in every
# format, --help and a closed standard output.
for args in "${small[*]}" "Maximum,TrialLength=50" "--format csv Maximum,TrialLength=50" \
            "--format json Maximum,TrialLength=50" "--help"; do
  # shellcheck disable=SC2086
  "$BATCH" $args >/dev/full 2>"$work/err"; code=$?
  [ "$code" = 1 ] || fail "/dev/full, $args: exit $code"
  grep -q "No space left on device" "$work/err" || fail "/dev/full, $args: $(cat "$work/err")"
done
"$BATCH" --version >&- 2>"$work/err"; code=$?
[ "$code" = 1 ] && grep -q "Bad file descriptor" "$work/err" || fail "closed stdout: exit $code $(cat "$work/err")"

# A file-size limit: exit 1, and the file ends with a whole row.
(ulimit -f 4; "$BATCH" "${small[@]}" >"$work/cut.csv" 2>"$work/err"); code=$?
[ "$code" = 1 ] && grep -q "File too large" "$work/err" || fail "ulimit -f: exit $code $(cat "$work/err")"
[ "$(tail -c1 "$work/cut.csv" | od -An -c | tr -d ' ')" = '\n' ] || fail "ulimit -f: the last row is cut"
awk -F, 'NF != 21 { bad = 1 } END { exit bad }' "$work/cut.csv" || fail "ulimit -f: a row of the wrong width"

# A JSON grid cut by a file-size limit is still JSON (the rows that fit with
# the closing bracket), or nothing at all where not even "[]" fits.
json_small=("${small[@]}"); json_small[1]=json
# (Without the empty limit under ThreadSanitizer, whose runtime lets the
# first write past it end the process by SIGXFSZ though the runner ignores it.)
limits="0 1 4"; [ -z "${TSAN_OPTIONS:-}" ] || limits="1 4"
for limit in $limits; do
  (ulimit -f "$limit"; "$BATCH" "${json_small[@]}" >"$work/cut.json" 2>"$work/err"); code=$?
  [ "$code" = 1 ] || fail "ulimit -f $limit, json: exit $code"
  [ ! -s "$work/cut.json" ] || python3 -c 'import json, sys; json.load(open(sys.argv[1]))' "$work/cut.json" ||
    fail "ulimit -f $limit: the JSON left is not valid: $(head -c 80 "$work/cut.json")"
done

# Random trials whose workers run out of memory: the run's error, not an
# abort (no limit under the sanitizers).
if [ -z "${ASAN_OPTIONS:-}${TSAN_OPTIONS:-}" ]; then
  (ulimit -v 1500000; "$BATCH" RandomizedOD=20000000 RandomizedND=20000000 RecruitmentPeriod=365 --quiet \
    Maximum,TrialLength=400 CensorAfter=100000 HazardFinalMagnitude=0.73 --simulate 100 --format csv --jobs 2 \
    >/dev/null 2>"$work/err"; echo $? >"$work/code")
  [ "$(cat "$work/code")" = 1 ] && grep -q "Out of memory" "$work/err" ||
    fail "random trials out of memory: exit $(cat "$work/code") $(cat "$work/err")"
fi

# A reader that leaves: SIGPIPE as usual, also when it is ignored.
"$BATCH" "${grid[@]}" 2>/dev/null | head -1 >/dev/null
[ "${PIPESTATUS[0]}" = 141 ] || fail "head -1: exit ${PIPESTATUS[0]}"
(trap '' PIPE; "$BATCH" "${grid[@]}" 2>"$work/err" | head -1 >/dev/null; echo "${PIPESTATUS[0]}" >"$work/code")
[ "$(cat "$work/code")" = 141 ] && [ ! -s "$work/err" ] || fail "ignored SIGPIPE: exit $(cat "$work/code") $(cat "$work/err")"

# SIGTERM, SIGINT and SIGHUP during a grid: every row whole, 128 + signal.
# Each case writes a file of its own, and the signal goes only once the run
# has written rows (its handlers are in place before its first row), so no
# case reads another's rows or signals a process not yet started.
for signal in TERM INT HUP; do
  out="$work/killed-$signal.csv"
  "$BATCH" "${grid[@]}" >"$out" 2>/dev/null &
  pid=$!
  for _ in $(seq 400); do [ -s "$out" ] && [ "$(wc -l <"$out")" -gt 3 ] && break; sleep 0.05; done
  [ "$(wc -l <"$out")" -gt 3 ] || fail "SIG$signal: the run wrote no rows in 20 s"
  kill -s "$signal" "$pid"
  wait "$pid"; code=$?
  expected=$((128 + $(kill -l "$signal")))
  [ "$code" = "$expected" ] || fail "SIG$signal: exit $code, expected $expected"
  [ "$(tail -c1 "$out" | od -An -c | tr -d ' ')" = '\n' ] || fail "SIG$signal: the last row is cut"
  awk -F, 'NF != 21 { bad = 1 } END { exit bad }' "$out" || fail "SIG$signal: a row of the wrong width"
done
# SIGTERM while random trials run on two worker threads: the workers see the
# request and the run ends with 143 (under ThreadSanitizer, without a race).
"$BATCH" --format csv --simulate 100000000 --jobs 2 Maximum,TrialLength=200 HazardFinalMagnitude=0.7 \
  CensorAfter=200 >/dev/null 2>"$work/err" &
pid=$!
sleep 1
kill -TERM "$pid"; wait "$pid"; code=$?
[ "$code" = 143 ] || fail "SIGTERM during random trials: exit $code $(head -3 "$work/err")"
# A stopped JSON grid still closes its array.
"$BATCH" --format json RelativeRisk=0.5:0.95:0.001 Maximum,TrialLength=1460 HazardFinalMagnitude=0.7 \
  RecruitmentPeriod=365 RandomizedOD=300 >"$work/killed.json" 2>/dev/null &
pid=$!
for _ in $(seq 100); do [ "$(wc -c <"$work/killed.json")" -gt 1000 ] && break; sleep 0.05; done
kill -TERM "$pid"; wait "$pid"
python3 -c 'import json, sys; json.load(open(sys.argv[1]))' "$work/killed.json" || fail "stopped json does not parse"

# A stop in the middle of a solve or of MaxCombo's rows ends the run with
# 128 + the signal, never with the answer as if nothing was asked. Each run
# takes seconds here; the signal goes at a fraction of one.
solves=(
  "--solve length RandomizedOD=15000 RandomizedND=15000 RecruitmentPeriod=1000 Maximum,TrialLength=1100
   RelativeRisk=0.965 EventMedian=100m"
  "--solve recruitment RandomizedOD=1500 RandomizedND=1500 RecruitmentPeriod=100 Maximum,TrialLength=400
   RelativeRisk=0.97 EventMedian=60m"
  "--combo 0,0/0,1/1,0/1,1 RandomizedOD=300 RandomizedND=300 RecruitmentPeriod=365 RelativeRisk=0.7
   Maximum,TrialLength=1460 CensorAfter=100000 HazardFinalMagnitude=0.73"
)
for run in "${solves[@]}"; do
  for format in json csv log; do
    # The log tests no row's MaxCombo: it is done before a signal.
    [[ $run == *--combo* && $format == log ]] && continue
    for signal in TERM HUP; do
      # shellcheck disable=SC2086
      "$BATCH" $run --format "$format" >"$work/stopped.out" 2>/dev/null &
      pid=$!
      sleep 0.3
      kill -s "$signal" "$pid"; wait "$pid"; code=$?
      expected=$((128 + $(kill -l "$signal")))
      [ "$code" = "$expected" ] || fail "SIG$signal to '$run' ($format): exit $code, expected $expected"
      if [ "$format" = json ] && [ -s "$work/stopped.out" ]; then
        python3 -c 'import json, sys; json.load(open(sys.argv[1]))' "$work/stopped.out" ||
          fail "SIG$signal to '$run': json that does not parse"
      fi
    done
  done
done

# A grid over inputs whose values are no numbers (shares, median lists, a
# pace) labels them as JSON strings, in every row, whole or stopped.
"$BATCH" --format json --rows Maximum,TrialLength=40 EventShare=0.3@2y,0.4@2y LossShare=0.05@1y,0.1@1y \
  EventMedian=10m:6m,14m RecruitmentRates=1:10,2 RelativeRisk=0.6,0.7 >"$work/shares.json" 2>"$work/err" ||
  fail "grid over shares: $(head -3 "$work/err")"
python3 - "$work/shares.json" <<'PY' || fail "grid over shares: json that does not parse"
import json, sys
rows = json.load(open(sys.argv[1]))
assert len(rows) == 8, len(rows)
assert rows[0]["varied"] == {"EventShare": "0.3@730.5", "LossShare": "0.05@365.25", "RelativeRisk": 0.6}, rows[0]["varied"]
PY

# Ranges with exponents run the values they are labelled with.
"$BATCH" --format csv --quiet HazardFinalMagnitude=1e-3:5e-3:1e-3 Maximum,TrialLength=2 >"$work/e.csv"
[ "$(cut -d, -f2 "$work/e.csv" | tail -n +2 | tr '\n' ' ')" = "0.001 0.002 0.003 0.004 0.005 " ] ||
  fail "exponent range: $(cut -d, -f2 "$work/e.csv" | tr '\n' ' ')"
"$BATCH" --format csv --quiet RelativeRisk=0.3:0.7:0.1 Maximum,TrialLength=2 >"$work/r.csv"
[ "$(cut -d, -f2 "$work/r.csv" | tail -n +2 | tr '\n' ' ')" = "0.3 0.4 0.5 0.6 0.7 " ] || fail "decimal range"

# A list or range item outside its input's range is refused, naming it.
for item in "RelativeRisk=0,12" "SignificanceLevel=0.3:0.7:0.1" "RandomizedOD=5,20"; do
  "$BATCH" --format csv "$item" Maximum,TrialLength=2 >/dev/null 2>"$work/err"; code=$?
  [ "$code" = 2 ] && grep -q "lies outside its input's range" "$work/err" || fail "$item: exit $code"
done

# A range of one value is still a grid.
"$BATCH" --format csv RelativeRisk=0.7:0.7:0.1 Maximum,TrialLength=2 >"$work/one.csv"
head -1 "$work/one.csv" | grep -q "^index,RelativeRisk," || fail "one-value range: $(head -1 "$work/one.csv")"

# A grid of 10^8 scenarios starts at once within bounded memory (the limit is
# left out under AddressSanitizer, whose shadow memory needs terabytes of
# address space).
(if [ -z "${ASAN_OPTIONS:-}${TSAN_OPTIONS:-}" ]; then ulimit -v 400000; fi
 "$BATCH" --format csv --quiet RandomizedOD=10:10009:1 RandomizedND=10:10009:1 \
  Maximum,TrialLength=1 2>"$work/err" | head -3 >"$work/big.csv")
[ "$(wc -l <"$work/big.csv")" = 3 ] || fail "10^8 grid: $(cat "$work/err")"
# A grid whose size does not fit 64 bits is refused.
"$BATCH" --format csv HazardFinalMagnitude=0:6.5535:0.0001 HazardInitialMagnitude=0:6.5535:0.0001 \
  DropInMagnitude=0:6.5535:0.0001 LTFUMagnitude=0:6.5535:0.0001 >/dev/null 2>"$work/err"; code=$?
[ "$code" = 2 ] || fail "2^64 grid: exit $code"
# ... and refused before any axis is expanded: four axes of 800,001 values,
# and one such range given 40 times (only the last counts), in little memory.
(if [ -z "${ASAN_OPTIONS:-}${TSAN_OPTIONS:-}" ]; then ulimit -v 100000; fi
 "$BATCH" RelativeRisk=0.1:0.9:0.000001 HazardFinalMagnitude=0:0.8:0.000001 HazardInitialMagnitude=0:0.8:0.000001 \
   DropInMagnitude=0:0.8:0.000001 >/dev/null 2>"$work/err"; echo $? >"$work/code")
[ "$(cat "$work/code")" = 2 ] && grep -q "more scenarios than 64 bits" "$work/err" ||
  fail "four huge axes: exit $(cat "$work/code") $(head -1 "$work/err")"
(if [ -z "${ASAN_OPTIONS:-}${TSAN_OPTIONS:-}" ]; then ulimit -v 300000; fi
 # shellcheck disable=SC2046
 "$BATCH" --format csv --part 1/800001 Maximum,TrialLength=1 $(for _ in $(seq 40); do echo RelativeRisk=0.1:0.9:0.000001; done) \
   >"$work/repeated.csv" 2>"$work/err"; echo $? >"$work/code")
[ "$(cat "$work/code")" = 0 ] && [ "$(wc -l <"$work/repeated.csv")" = 2 ] ||
  fail "a range given 40 times: exit $(cat "$work/code") $(head -1 "$work/err")"

# Scenario files that are no files: a message and exit 2, never an abort.
mkfifo "$work/fifo"
for file in "$work" /dev/zero "$work/fifo" "$work/none"; do
  timeout 10 "$BATCH" --scenario "$file" >/dev/null 2>"$work/err"; code=$?
  [ "$code" = 2 ] && grep -q "cannot be read" "$work/err" || fail "--scenario $file: exit $code"
done

# The runner only reads the store: an unreadable one is an error and stays.
printf 'my notes\n' >"$work/mistake.txt"
"$BATCH" --store "$work/mistake.txt" --set x >/dev/null 2>"$work/err"; code=$?
[ "$code" = 2 ] && grep -q "mistake.txt" "$work/err" || fail "--store on a text file: exit $code $(cat "$work/err")"
# A store that is not there (nor its backup) is a file that cannot be read,
# not a store without the set; an empty name is no file at all.
"$BATCH" --store "$work/no-such.reg" --set x >/dev/null 2>"$work/err"; code=$?
[ "$code" = 2 ] && grep -q "no-such.reg: cannot be read: No such file" "$work/err" ||
  fail "--store missing: exit $code $(cat "$work/err")"
(cd "$work" && touch .bak && "$BATCH" --store '' --set x >/dev/null 2>"$work/err"); code=$?
[ "$code" = 2 ] && grep -q "needs a file name" "$work/err" || fail "--store '': exit $code $(head -1 "$work/err")"
[ "$(cat "$work/mistake.txt")" = "my notes" ] && [ "$(ls "$work" | grep -c mistake)" = 1 ] ||
  fail "--store on a text file: $(ls "$work")"
# A missing store with a backup: read from the backup, nothing written.
mkdir "$work/only-backup"
cp "$STORE" "$work/only-backup/Tavelin.reg.bak"
"$BATCH" --store "$work/only-backup/Tavelin.reg" --set "small trial" --one-trial >/dev/null 2>&1 ||
  fail "store read from its backup"
[ "$(ls "$work/only-backup")" = "Tavelin.reg.bak" ] || fail "the runner wrote: $(ls "$work/only-backup")"

[ "$failures" = 0 ]
