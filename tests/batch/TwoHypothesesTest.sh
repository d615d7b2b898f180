#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Two hypotheses along a graph from the runner: the json and the log agree,
# without passing each is its own design at its share of the level, a
# subgroup's correlation comes from its deaths, and bad inputs are refused
# naming their cause.
set -uo pipefail
BATCH=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
design=(RandomizedOD=300 RandomizedND=300 RecruitmentPeriod=365 RelativeRisk=0.7 Maximum,TrialLength=1460
        CensorAfter=100000 HazardFinalMagnitude=0.73 --sided 1 --alpha 0.025)

"$BATCH" "${design[@]}" --second endpoint H2.HazardFinalMagnitude=0.4 H2.RelativeRisk=0.75 \
  --interim-information 0.5 --format json >"$work/endpoint.json" || fail "end point json"
"$BATCH" "${design[@]}" --second endpoint H2.HazardFinalMagnitude=0.4 H2.RelativeRisk=0.75 \
  --interim-information 0.5 >"$work/endpoint.log" || fail "end point log"
# Bonferroni: H1 alone at half the level, the fixed design's log-rank power.
"$BATCH" "${design[@]}" --second endpoint H2.RelativeRisk=0.9 --pass 0,0 --format json >"$work/bonferroni.json" ||
  fail "no passing"
"$BATCH" RandomizedOD=300 RandomizedND=300 RecruitmentPeriod=365 RelativeRisk=0.7 Maximum,TrialLength=1460 \
  CensorAfter=100000 HazardFinalMagnitude=0.73 --sided 1 --alpha 0.0125 --format json >"$work/alone.json" ||
  fail "H1 alone"
"$BATCH" "${design[@]}" --second subgroup H2.Share=0.4 H2.RelativeRisk=0.55 --alpha-split 0.8,0.2 \
  --format json >"$work/subgroup.json" || fail "subgroup"
# A subgroup's correlation sharpens the bounds before passing.
"$BATCH" "${design[@]}" --second subgroup H2.Share=0.4 H2.RelativeRisk=0.55 --alpha-split 0.8,0.2 \
  --use-correlation --format json >"$work/sharp.json" || fail "sharpened subgroup"
# The solve straddles: m reaches both targets (H2's its own), m - 1 misses one.
"$BATCH" "${design[@]}" --second endpoint H2.HazardFinalMagnitude=0.4 H2.RelativeRisk=0.75 H2.TargetPower=0.7 \
  --solve --format json >"$work/solve.json" || fail "solve"
# H2 on its own calendar: two analyses at its own deaths, Pocock spending;
# H1 keeps the design's one analysis.
"$BATCH" "${design[@]}" --second endpoint H2.HazardFinalMagnitude=0.4 H2.RelativeRisk=0.75 \
  H2.Analyses=events:80,150 H2.Spending=ldpocock --format json >"$work/own.json" || fail "H2's own analyses"
# Random trials beside the design: the json's simulation and the log's line.
"$BATCH" "${design[@]}" --second subgroup H2.Share=0.4 H2.RelativeRisk=0.55 --simulate 2000 --seed 3 \
  --format json >"$work/random.json" || fail "random trials json"
"$BATCH" "${design[@]}" --second endpoint H2.HazardFinalMagnitude=0.4 H2.RelativeRisk=0.75 --simulate 500 \
  >"$work/random.log" || fail "random trials log"
grep -q "^random trials (500, seed 1; the second end point's event at or after the first): H1 rejected in" \
  "$work/random.log" || fail "random trials line: $(tail -1 "$work/random.log")"
python3 - "$work" <<'PY' || fail "two hypotheses' numbers"
import json, math, sys, re
w = sys.argv[1]
e = json.load(open(w + "/endpoint.json"))
h, f = e["hypotheses"], e["familywise"]
assert [x["kind"] for x in h] == ["end point", "second end point"], h
for x in h:
    assert len(x["analyses"]) == 2 and x["level"] == 0.0125 and x["level_after_passing"] == 0.025, x
    for a in x["analyses"]:
        assert a["bound_after_passing"] < a["bound"], a
assert f["at_least_one"] >= max(x["power"] for x in h) and f["both"] <= min(x["power"] for x in h), f
assert f["standard_error"] < 0.002 and f["correlation"] == 0.5 and not f["correlation_computed"], f
log = open(w + "/endpoint.log").read()
assert "power %.1f %% with the level passed on" % (100 * h[1]["power"]) in log, log
assert "multiplicity: H1 is tested at one-sided level 0.0125 and H2 at 0.0125" in log, log
b = json.load(open(w + "/bonferroni.json"))["hypotheses"][0]
alone = json.load(open(w + "/alone.json"))["rows"][-1]["power_logrank"]
assert b["level_after_passing"] == b["level"] == 0.0125, b
# The search's power reads the statistic's own spread; the graph's a unit
# variance: within a point of each other.
assert abs(b["power"] - alone) < 0.01, (b["power"], alone)
s = json.load(open(w + "/subgroup.json"))
sh, sf = s["hypotheses"], s["familywise"]
assert [x["kind"] for x in sh] == ["all comers", "subgroup"] and sf["correlation_computed"], s
d_sub, d_all = sh[1]["analyses"][-1]["information"], sh[0]["analyses"][-1]["information"]
assert abs(sf["correlation"] - math.sqrt(d_sub / d_all)) < 1e-12, (sf, d_sub, d_all)
v = json.load(open(w + "/solve.json"))["solve"]
assert v["reachable"] and v["targets"] == [0.8, 0.7], v
assert v["at"]["power"][0] >= 0.8 and v["at"]["power"][1] >= 0.7, v
assert v["below"]["power"][0] < 0.8 or v["below"]["power"][1] < 0.7, v
assert v["below"]["RandomizedOD"] == v["at"]["RandomizedOD"] - 1, v
r = json.load(open(w + "/random.json"))
rs, rh = r["simulation"], r["hypotheses"]
assert rs["trials"] == 2000 and rs["seed"] == 3 and rs["model"] == "subgroup and rest drawn apart", rs
for name, said in (("H1", rh[0]["power"]), ("H2", rh[1]["power"]), ("at_least_one", r["familywise"]["at_least_one"])):
    low, high = rs[name]["interval"]
    # The joint normal's figure within the random trials' interval, widened
    # by a point for the normal approximation.
    assert low - 0.01 <= said <= high + 0.01, (name, said, rs[name])
p = json.load(open(w + "/sharp.json"))
assert p["familywise"]["inflation"] > 1 and p["familywise"]["correlation_sharpens_bounds"], p["familywise"]
for plain, sharp in zip(sh, p["hypotheses"]):
    assert sharp["level"] > plain["level"] and sharp["analyses"][0]["bound"] < plain["analyses"][0]["bound"], sharp
    assert sharp["power"] >= plain["power"] - 0.002, (sharp, plain)
o = json.load(open(w + "/own.json"))["hypotheses"]
assert len(o[0]["analyses"]) == 1 and o[0]["analyses"][0]["length"] == 1460 and o[0]["spending"] == "ldof", o[0]
a1, a2 = o[1]["analyses"]
assert o[1]["spending"] == "ldpocock" and a1["deaths"] >= 80 and a2["deaths"] >= 150 and a2["length"] < 1460, o[1]
# The first bound by hand: Lan-DeMets Pocock spends a ln(1 + (e - 1) t) by t.
from statistics import NormalDist
spent = 0.0125 * math.log(1 + (math.e - 1) * a1["information_fraction"])
assert abs(a1["bound"] - NormalDist().inv_cdf(1 - spent)) < 1e-6, (a1, spent)
assert abs(sh[0]["level"] - 0.02) < 1e-15 and abs(sh[1]["level"] - 0.005) < 1e-15 and sh[1]["weight"] == 0.2, sh
PY

refused() { # WHAT PATTERN ARGS...
  local what=$1 pattern=$2; shift 2
  "$BATCH" "$@" >"$work/out" 2>"$work/err"; code=$?
  [ "$code" = 2 ] || fail "$what: exit $code"
  [ ! -s "$work/out" ] || fail "$what: wrote $(head -c 200 "$work/out")"
  grep -q -- "$pattern" "$work/err" || fail "$what: $(head -3 "$work/err")"
}
refused "H2 inputs alone" "--second endpoint or subgroup" "${design[@]}" H2.RelativeRisk=0.8
refused "a subgroup without its share" "H2.Share=S" "${design[@]}" --second subgroup
refused "a share of an end point" "subgroup" "${design[@]}" --second endpoint H2.Share=0.3
refused "a share of 1" "above 0 and below 1" "${design[@]}" --second subgroup H2.Share=1
refused "weights not summing to 1" "sum to 1" "${design[@]}" --second endpoint --alpha-split 0.6,0.6
refused "a passing share above 1" "from 0 to 1" "${design[@]}" --second endpoint --pass 1.2,1
refused "a two-sided design" "one-sided" RandomizedOD=300 RandomizedND=300 HazardFinalMagnitude=0.73 \
  --second endpoint
refused "an unknown H2 input" "unknown input name" "${design[@]}" --second endpoint H2.Nonsense=1
refused "a grid" "one scenario" "${design[@]}" --second endpoint RelativeRisk=0.6,0.7
refused "the second hypothesis's own arms" "share the trial's subjects" "${design[@]}" --second endpoint \
  H2.RandomizedOD=100
refused "end points' correlation for the bounds" "a subgroup's" "${design[@]}" --second endpoint --use-correlation
refused "H2's analyses not a list" "H2.Analyses" "${design[@]}" --second endpoint H2.Analyses=weekly
refused "H2's deaths beyond the trial" "H2's own analyses" "${design[@]}" --second endpoint \
  H2.Analyses=events:100,5000
refused "H2's spending unknown" "H2.Spending" "${design[@]}" --second endpoint H2.Spending=linear
refused "slices of random trials" "slices of random trials" "${design[@]}" --second endpoint --simulate 100 \
  --part 1/2
refused "random trials beside a solve" "not --solve" "${design[@]}" --second endpoint --simulate 100 --solve
refused "end points whose second event comes first" "at or after the first" "${design[@]}" --second endpoint \
  H2.HazardFinalMagnitude=0.9 --simulate 100
[ "$failures" = 0 ] || exit 1
