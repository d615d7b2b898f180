# SPDX-License-Identifier: GPL-3.0-or-later
# quarvel-batch: output, exit codes and the usage message.
function(run expected_code)
  execute_process(COMMAND ${BATCH} ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL expected_code)
    message(FATAL_ERROR "quarvel-batch ${ARGN}: exit ${code}, expected ${expected_code}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

run(0 Maximum,TrialLength=3 HazardFinalMagnitude=0.5 RelativeRisk=0.5 CensorAfter=100)
string(FIND "${out}" "trials of 10 on old drug, 10 on new drug,\n    entered as a single cohort\n" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "unexpected header:\n${out}")
endif()
string(FIND "${out}" "************* end *************\n\n" at)
if(at LESS 0)
  message(FATAL_ERROR "no end line:\n${out}")
endif()

run(0 --one-trial Maximum,TrialLength=2 HazardFinalMagnitude=0.5)
string(FIND "${out}" "2-day trial of 10 on old drug, 10 on new drug, entered as a single cohort\n" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "unexpected one-trial output:\n${out}")
endif()

# One subject at risk on the last days of participation is no error.
run(0 --quiet --one-trial RandomizedND=10 RandomizedOD=11 RecruitmentPeriod=21 CensorAfter=100000 Maximum,TrialLength=365)
string(FIND "${out}" "Gehan's W = 0.0, SD(W) 0.00, Z(W) = 0.00, Z(log-rank) = 0.00\n" at)
if(at LESS 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "unexpected one-trial output:\n${out}\n${err}")
endif()

# Arms smaller than the recruitment period enter from the first day, with no
# note about it.
foreach(arms "RandomizedOD=100" "RandomizedOD=100,400")
  run(0 ${arms} RandomizedND=500 RecruitmentPeriod=365 Maximum,TrialLength=3 --format csv)
  if(NOT err STREQUAL "")
    message(FATAL_ERROR "unexpected note for ${arms}: ${err}")
  endif()
endforeach()

run(1 Maximum,TrialLength=0 --quiet)
if(NOT err STREQUAL "quarvel-batch: Invalid floating point operation.\n")
  message(FATAL_ERROR "unexpected error text: ${err}")
endif()

foreach(bad "RandomizedOD=1.5" "Nonsense=1" "RelativeRisk=abc" "--frobnicate" "RandomizedOD=99999999999")
  run(2 ${bad})
  string(FIND "${err}" "usage: quarvel-batch" at)
  if(at LESS 0)
    message(FATAL_ERROR "no usage message for ${bad}: ${err}")
  endif()
endforeach()

# Stored sets: --store names the file, --set the set; NAME=VALUE after it wins.
run(0 --store ${STORE} --set "small trial" --one-trial RandomizedND=25)
string(FIND "${out}" "3-day trial of 30 on old drug, 25 on new drug, entered as a single cohort\n    hazard function = 0.16667" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "the stored set was not used:\n${out}")
endif()

run(2 --store ${STORE} --set broken)
if(NOT err STREQUAL "quarvel-batch: Failed to get data for 'RelativeRisk'\n")
  message(FATAL_ERROR "unexpected error for a set without RelativeRisk: ${err}")
endif()

run(2 --store ${STORE} --set "not there")
string(FIND "${err}" "No set named \"not there\"" at)
if(at LESS 0)
  message(FATAL_ERROR "unexpected error for a missing set: ${err}")
endif()

function(expect_match text pattern what)
  if(NOT "${text}" MATCHES "${pattern}")
    message(FATAL_ERROR "${what}: no match for ${pattern} in\n${text}")
  endif()
endfunction()

set(design RandomizedOD=300 RandomizedND=300 RecruitmentPeriod=365 RelativeRisk=0.7
    Maximum,TrialLength=1460 CensorAfter=100000 HazardFinalMagnitude=0.73)

# --help and --version print and exit 0.
run(0 --help)
expect_match("${out}" "--scenario FILE" "usage")
expect_match("${out}" "example: quarvel-batch" "usage example")
run(0 --version)
expect_match("${out}" "^quarvel-batch [0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+\n$" "version")

# CSV rows, one per length, read back.
run(0 ${design} Maximum,TrialLength=30 --format csv)
string(STRIP "${out}" stripped)
string(REPLACE "\n" ";" lines "${stripped}")
list(LENGTH lines count)
if(NOT count EQUAL 31)
  message(FATAL_ERROR "csv: ${count} lines\n${out}")
endif()
list(GET lines 0 header)
if(NOT header STREQUAL "length,deaths,W,Z_W,Z_logrank,power_W,power_logrank")
  message(FATAL_ERROR "csv header: ${header}")
endif()
list(GET lines 30 last)
expect_match("${last}" "^30,[0-9.e-]+,-?[0-9.e-]+,-?[0-9.e-]+,-?[0-9.e-]+,0\\.[0-9]+,0\\.[0-9]+$" "csv row")

# JSON parsed back: the rows, the best lengths, no error.
run(0 ${design} Maximum,TrialLength=400 --format json --alpha 0.01 --power 0.9)
string(JSON rows LENGTH "${out}" rows)
string(JSON alpha GET "${out}" alpha)
string(JSON best GET "${out}" best gehan length)
string(JSON error TYPE "${out}" error)
string(JSON maximum GET "${out}" scenario "Maximum,TrialLength")
if(NOT rows EQUAL 400 OR NOT alpha STREQUAL "0.01" OR NOT best EQUAL 400 OR NOT error STREQUAL "NULL" OR NOT maximum EQUAL 400)
  message(FATAL_ERROR "json: rows ${rows} alpha ${alpha} best ${best} error ${error} maximum ${maximum}\n${out}")
endif()

# An error still writes the object, with the error set, and exits 1.
run(1 Maximum,TrialLength=0 --format json)
string(JSON error GET "${out}" error)
if(NOT error STREQUAL "Invalid floating point operation")
  message(FATAL_ERROR "json error: ${error}")
endif()

# The sample size: m reaches the target, m - 1 does not.
run(0 ${design} --solve --format json)
foreach(test gehan logrank)
  string(JSON reachable GET "${out}" solve ${test} reachable)
  string(JSON m GET "${out}" solve ${test} RandomizedOD)
  string(JSON below GET "${out}" solve ${test} below RandomizedOD)
  string(JSON power GET "${out}" solve ${test} power)
  string(JSON belowPower GET "${out}" solve ${test} below power)
  math(EXPR expected "${m} - 1")
  if(NOT reachable STREQUAL "ON" OR NOT below EQUAL expected OR power LESS 0.8 OR NOT belowPower LESS 0.8)
    message(FATAL_ERROR "solve ${test}: ${out}")
  endif()
endforeach()
run(0 ${design} RelativeRisk=1 --solve)
expect_match("${out}" "log-rank method: power 80.0 % at two-sided level 0.05 is not reached with up to 10000000" "unreachable")

# Scenario files: comments, blank lines, CR LF; initial values < --set <
# --scenario < arguments.
set(scenario "${CMAKE_CURRENT_BINARY_DIR}/batch-scenario.txt")
file(WRITE "${scenario}" "# a small trial\r\n\r\nRandomizedOD=40\r\nRandomizedND=35\r\nMaximum,TrialLength=3\r\nHazardFinalMagnitude=0.5\r\n")
run(0 --store ${STORE} --set "small trial" --scenario "${scenario}" --one-trial RandomizedND=25)
expect_match("${out}" "^3-day trial of 40 on old drug, 25 on new drug" "scenario file order")
file(WRITE "${scenario}" "RandomizedOD=40\n# fine\nRelativeRisk=lots\n")
run(2 --scenario "${scenario}")
expect_match("${err}" "batch-scenario.txt:3: not a decimal number for RelativeRisk: lots" "bad line")

# CensorAfter left out follows every subject to the end of the trial: a
# design in plain terms needs no per-subject limit. Schoenfeld's 88 deaths
# for a hazard ratio of 0.5 at one-sided 0.025 and 90 % power.
run(0 --solve --sided 1 --alpha 0.025 --power 0.9 RandomizedOD=100 RandomizedND=100 RecruitmentPeriod=24m
  Maximum,TrialLength=36m EventMedian=6m RelativeRisk=0.5 LossMedian=40m)
expect_match("${out}" "log-rank method: 61 \\+ 61 subjects [^\n]*Z 3.19[0-9], 88 events" "no per-subject limit unless asked")

# Held values warn on standard error and the run goes on; --quiet silences it.
run(0 Maximum,TrialLength=2 RelativeRisk=15 RandomizedOD=5)
expect_match("${err}" "warning: RelativeRisk=15 is held to 10" "held real")
expect_match("${err}" "warning: RandomizedOD=5 lies outside" "whole out of range")
# Limits as people write them, and the value quoted as it was typed.
run(0 Maximum,TrialLength=2 --alpha 1e-5000 --power 2)
expect_match("${err}" "warning: SignificanceLevel=1e-5000 is held to 0.0001, the limit of its input\nquarvel-batch: warning: TargetPower=2 is held to 0.9999," "held option")
run(2 EffectDelay=0:200000:1000)
expect_match("${err}" "outside its input's range 0 to 100000\n" "range text")
# A control byte in a scenario file is named, not echoed unseen.
string(ASCII 1 control)
file(WRITE "${scenario}" "RandomizedOD=40\nRelativeRisk=0.${control}7\n")
run(2 --scenario "${scenario}")
expect_match("${err}" "batch-scenario.txt:2: a control character \\(byte 0x01\\) in the line" "control byte")
run(0 Maximum,TrialLength=2 RelativeRisk=15 --quiet)
if(NOT err STREQUAL "")
  message(FATAL_ERROR "--quiet still warned: ${err}")
endif()

# Grids: a list and a range, the last name varying fastest, rows in order.
set(grid Maximum,TrialLength=40 HazardFinalMagnitude=0.5 CensorAfter=1000 RelativeRisk=0.5:0.7:0.1 RandomizedOD=20,30)
run(0 ${grid} --format csv --jobs 2)
string(STRIP "${out}" stripped)
string(REPLACE "\n" ";" lines "${stripped}")
list(LENGTH lines count)
list(GET lines 0 header)
expect_match("${header}" "^index,RelativeRisk,RandomizedOD,gehan_best_length,gehan_Z,gehan_deaths,gehan_power,gehan_first_reaching_target,logrank_best_length,logrank_Z,logrank_deaths,logrank_power,logrank_first_reaching_target,error,alpha,target_power,maximum_trial_length,stopped_early_at,gehan_unnecessary_events,logrank_unnecessary_events,failed_at_length$" "grid header")
set(expected "0,0.5,20" "1,0.5,30" "2,0.6,20" "3,0.6,30" "4,0.7,20" "5,0.7,30")
foreach(i RANGE 5)
  math(EXPR line "${i} + 1")
  list(GET lines ${line} row)
  list(GET expected ${i} start)
  expect_match("${row}" "^${start}," "grid row ${i}")
endforeach()
set(whole "${lines}")

# Each row is the single run of its scenario.
run(0 Maximum,TrialLength=40 HazardFinalMagnitude=0.5 CensorAfter=1000 RelativeRisk=0.6 RandomizedOD=30 --format csv)
string(REGEX MATCH "\n40,([^,]*),([^,]*),([^,]*)," single "${out}")
list(GET whole 4 row)
expect_match("${row}" "^3,0.6,30,40,${CMAKE_MATCH_3},${CMAKE_MATCH_1}," "grid row against a single run")

# Slices: --part 2/3 is exactly the middle third.
run(0 ${grid} --format csv --part 2/3)
string(STRIP "${out}" stripped)
string(REPLACE "\n" ";" lines "${stripped}")
list(SUBLIST lines 1 -1 rows)
list(SUBLIST whole 3 2 middle)
if(NOT rows STREQUAL middle)
  message(FATAL_ERROR "part 2/3:\n${rows}\nexpected\n${middle}")
endif()

# One failing scenario does not stop the grid: its row carries the error and
# the trial length it came from, standard error names it, exit 1. A hazard
# that takes more than a day's subjects names its inputs and their span.
run(1 Maximum,TrialLength=5 CensorAfter=1 HazardFinalMagnitude=0.5 HazardFinalSteepness=1000,0 --format csv --quiet)
expect_match("${out}" "\n0,1000,,,,,,,,,,,\"the primary-event hazard gives a daily fraction of [^\"]*\",0.05,0.8,5,,,,1\n1,0,[^\n]*,,0.05,0.8,5,3,,0,\n$" "failing row")
expect_match("${err}" "^quarvel-batch: scenario 0: at trial length 1: the primary-event hazard gives a daily fraction of [^\n]*HazardInitialMagnitude and HazardFinalMagnitude are spread over a span of 1 day \\(CensorAfter sets that span\\)" "failing row on standard error")
run(1 HazardFinalMagnitude=2 Maximum,TrialLength=100 CensorAfter=1)
expect_match("${err}" "daily fraction of 2 on day 1, outside 0 to 1" "a mortality spread over one day")
run(0 HazardFinalMagnitude=2 Maximum,TrialLength=100 CensorAfter=100)

# The log format names each scenario before its log.
run(0 Maximum,TrialLength=2 RelativeRisk=0.5,0.6 --format log)
expect_match("${out}" "^# scenario 0: RelativeRisk=0.5\ntrials of 10" "grid log")
expect_match("${out}" "# scenario 1: RelativeRisk=0.6\ntrials of 10" "grid log second")

# A grid in json: an array of objects with index and varied, rows only on request.
run(0 Maximum,TrialLength=3 RelativeRisk=0.5,0.6 --format json)
string(JSON count LENGTH "${out}")
string(JSON index GET "${out}" 1 index)
string(JSON varied GET "${out}" 1 varied RelativeRisk)
string(JSON hasRows ERROR_VARIABLE missing GET "${out}" 1 rows)
if(NOT count EQUAL 2 OR NOT index EQUAL 1 OR NOT varied MATCHES "^0\\.(6|59999)" OR missing STREQUAL "NOTFOUND")
  message(FATAL_ERROR "grid json: count ${count} index ${index} varied ${varied} missing ${missing}\n${out}")
endif()

# Interim analyses: the design in json, one csv row per analysis, the log's
# lines unchanged before the analyses' lines, bad placements refused with 2.
run(0 ${design} --interim-information 0.5 --format json)
string(JSON analyses LENGTH "${out}" sequential analyses)
string(JSON spending GET "${out}" sequential spending)
string(JSON bound GET "${out}" sequential analyses 1 bound)
string(JSON fraction GET "${out}" sequential analyses 0 information_fraction)
if(NOT analyses EQUAL 2 OR NOT spending STREQUAL "ldof" OR bound LESS 1.9 OR bound GREATER 2.1 OR fraction LESS 0.5)
  message(FATAL_ERROR "sequential json: ${out}")
endif()
run(0 ${design} --interim 400,900 --spending hsd:-4 --format csv)
expect_match("${out}" "^length,information,information_fraction,deaths,Z,bound,nominal_p,alpha_spent,stop_probability,cumulative_power,reach_probability,efficacy_stop_probability,futility_bound,futility_stop_probability\n400,[^\n]*,,\n900,[^\n]*,,\n1460,[^\n]*,,\n$" "sequential csv")

# One-sided designs with futility and a margin: the options that shape them
# need each other, and the output carries both bounds.
foreach(case "--sided 1 --futility hsd:-2" "--sided 3 --interim 400" "Sided=3" "NonInferiorityMargin=0.9"
        "--sided 2 --futility hsd:-2 --interim 400" "--sided 1 --binding --interim 400" "--sided 2 --margin 1.1"
        "--sided 1 --margin 0.9 --interim 400" "--sided 1 --interim 400 --best-interim")
  separate_arguments(arguments UNIX_COMMAND "${case}")
  run(2 ${design} ${arguments})
endforeach()
# Without --sided the sides are an input like the others: Sided=1 given as a
# value makes futility bounds and a margin work, the default two sides fail
# that scenario with the input to set.
run(0 ${design} Sided=1 --futility hsd:-2 --interim 400)
run(0 ${design} Sided=1 --margin 1.1 --interim 400)
run(1 ${design} --futility hsd:-2 --interim 400)
expect_match("${err}" "futility bounds need a one-sided design: Sided=1" "futility with two sides")
run(1 ${design} --margin 1.1 --interim 400)
expect_match("${err}" "a non-inferiority margin is tested one-sided: Sided=1" "margin with two sides")
run(0 ${design} --interim-information 0.3333333,0.6666667 --spending hsd:-4 --sided 1 --alpha 0.025 --power 0.9
    --futility hsd:-2 --format json)
string(JSON sided GET "${out}" sequential sided)
string(JSON f1 GET "${out}" sequential analyses 0 futility_bound)
string(JSON f3 TYPE "${out}" sequential analyses 2 futility_bound)
string(JSON b3 GET "${out}" sequential analyses 2 bound)
string(JSON stopNull GET "${out}" sequential futility_stop_null)
if(NOT sided EQUAL 1 OR f1 GREATER -0.23 OR f1 LESS -0.25 OR NOT f3 STREQUAL "NULL" OR b3 GREATER 2.005
   OR b3 LESS 1.995 OR stopNull LESS 0.5)
  message(FATAL_ERROR "one-sided design with futility: ${out}")
endif()
# Without interims a one-sided test and a margin read the search's powers:
# the margin's log-rank power is above the superiority test's, Gehan's has
# no form against a margin (null, and a line in the log), and two-sided
# output names no sides.
run(0 ${design} --sided 1 --alpha 0.025 --format json --rows)
string(JSON superiority GET "${out}" rows 1459 power_logrank)
string(JSON sided GET "${out}" sided)
# The best log-rank length counts the log-rank test's deaths, one-sided as
# two-sided.
string(JSON oneSidedDeaths GET "${out}" best logrank deaths)
run(0 ${design} --format json)
string(JSON twoSidedDeaths GET "${out}" best logrank deaths)
if(NOT oneSidedDeaths STREQUAL twoSidedDeaths)
  message(FATAL_ERROR "one-sided best log-rank deaths ${oneSidedDeaths}, two-sided ${twoSidedDeaths}")
endif()
run(0 ${design} --sided 1 --alpha 0.025 --margin 1.2 --format json --rows)
string(JSON ni GET "${out}" rows 1459 power_logrank)
string(JSON gehanPower TYPE "${out}" rows 1459 power_W)
string(JSON bestGehan TYPE "${out}" best gehan)
string(JSON margin GET "${out}" margin)
if(NOT sided EQUAL 1 OR NOT ni GREATER superiority OR NOT gehanPower STREQUAL "NULL" OR NOT bestGehan STREQUAL "NULL"
   OR NOT margin EQUAL 1.2)
  message(FATAL_ERROR "one-sided non-inferiority search: ${out}")
endif()
run(0 ${design} --sided 1 --alpha 0.025 --margin 1.2)
expect_match("${out}" "Gehan-Wilcoxon method: no non-inferiority form" "non-inferiority log")
expect_match("${out}" "log-rank method, one-sided level 0.025 against a margin of 1.2: power 80.0 % is first reached" "non-inferiority log")
# A margin from a scenario's values with a two-sided test: that scenario fails.
run(1 ${design} --sided 2 NonInferiorityMargin=1.2)
expect_match("${err}" "a non-inferiority margin is tested one-sided: Sided=1" "margin without one side")
run(0 ${design} --format json)
if(out MATCHES "\"sided\"")
  message(FATAL_ERROR "a two-sided run names its sides: ${out}")
endif()
run(0 ${design} --sided 1 --alpha 0.025 --margin 1.2 --solve --format csv)
expect_match("${out}" "\ngehan,,,,,,,,,,,,,\nlogrank,true," "non-inferiority solve csv")

run(0 ${design} --interim 400,900 --format json)
string(JSON f1 TYPE "${out}" sequential analyses 0 futility_bound)
string(JSON sided GET "${out}" sequential sided)
if(NOT f1 STREQUAL "NULL" OR NOT sided EQUAL 2)
  message(FATAL_ERROR "two-sided design: ${out}")
endif()
run(0 ${design} Maximum,TrialLength=400)
set(plain "${out}")
run(0 ${design} Maximum,TrialLength=400 --interim 200)
string(FIND "${out}" "${plain}" at)
expect_match("${out}" "interim analysis 1 of 2: day 200" "sequential log")
if(NOT at EQUAL 0)
  message(FATAL_ERROR "the search's lines changed with an interim analysis")
endif()
foreach(bad "--interim;500,400" "--interim;1460" "--interim;1" "--interim-information;1.2" "--spending;power:20"
            "--best-interim")
  run(2 ${design} ${bad})
  if(NOT out STREQUAL "")
    message(FATAL_ERROR "${bad} wrote: ${out}")
  endif()
  expect_match("${err}" "--(interim|spending|best-interim)" "${bad} names the option")
endforeach()

# A delay of 0 changes nothing, whatever the early relative risk; a delay names
# itself in the log, and --fh adds its columns after the others.
run(0 ${design} Maximum,TrialLength=300 --format csv)
set(plain "${out}")
run(0 ${design} Maximum,TrialLength=300 --format csv EffectDelay=0 EarlyRelativeRisk=3.5)
if(NOT out STREQUAL plain)
  message(FATAL_ERROR "EffectDelay=0 changed the csv")
endif()
run(0 ${design} Maximum,TrialLength=300)
set(plain "${out}")
run(0 ${design} Maximum,TrialLength=300 EffectDelay=0 EarlyRelativeRisk=0.2)
if(NOT out STREQUAL plain)
  message(FATAL_ERROR "EffectDelay=0 changed the log")
endif()
run(0 ${design} Maximum,TrialLength=300 EffectDelay=90 EarlyRelativeRisk=1)
expect_match("${out}" "relative risk \\(new drug/old drug\\) = 0.70\n    relative risk during the first 90 days of participation = 1.00\n" "delay line")
# Bounds chosen per analysis: a futility-only first look has no efficacy bound
# (null) and spends no alpha; fixed futility bounds are named; mismatches are
# refused naming the option.
run(0 ${design} --sided 1 --alpha 0.025 --interim-information 0.3,0.6 --futility ldof --test-at futility,efficacy
    --format json)
string(JSON bound TYPE "${out}" sequential analyses 0 bound)
string(JSON spent GET "${out}" sequential analyses 0 alpha_spent)
string(JSON futility TYPE "${out}" sequential analyses 1 futility_bound)
if(NOT bound STREQUAL "NULL" OR NOT spent EQUAL 0 OR NOT futility STREQUAL "NULL")
  message(FATAL_ERROR "per-analysis bounds: ${bound} ${spent} ${futility}")
endif()
run(0 ${design} --sided 1 --alpha 0.025 --interim-information 0.3,0.6 --futility-z 0,0.5)
expect_match("${out}" "futility bound 0.000, alpha spent" "fixed futility bound")
expect_match("${out}" "futility Z 0,0.5 non-binding" "fixed futility named")
foreach(bad "--test-at;futility" "--test-at;futility,efficacy" "--futility-z;0" "--futility-z;0,1;--futility;ldof"
            "--test-at;sometimes,both;--futility;ldof")
  run(2 ${design} --sided 1 --interim-information 0.3,0.6 ${bad})
  expect_match("${err}" "--(test-at|futility-z|futility)" "${bad} names the option")
endforeach()

# MaxCombo: the fixed design's combination in the json and the log; bad lists
# are refused naming the option.
run(0 ${design} EffectDelay=180 --combo 0,0/0,1 --sided 1 --alpha 0.025 --format json)
string(JSON zs GET "${out}" combo Z_combo)
string(JSON z1 GET "${out}" combo Z 1)
string(JSON critical GET "${out}" combo critical_value)
if(NOT zs STREQUAL z1 OR critical LESS 1.96 OR critical GREATER 2.25)
  message(FATAL_ERROR "combo: ${out}")
endif()
# Each row carries the combination of its own trial; the last is the fixed
# design's.
string(JSON last LENGTH "${out}" rows)
math(EXPR last "${last} - 1")
string(JSON rowZ GET "${out}" rows ${last} Z_combo)
string(JSON rowPower GET "${out}" rows ${last} power_combo)
string(JSON power GET "${out}" combo power)
if(NOT rowZ STREQUAL zs OR rowPower LESS 0.05 OR rowPower GREATER 1)
  message(FATAL_ERROR "combo rows: ${rowZ} ${rowPower} against ${zs} ${power}")
endif()
run(0 ${design} EffectDelay=180 --combo 0,0/0,1 --sided 1 --alpha 0.025 --format csv)
expect_match("${out}" "^length,deaths,W,Z_W,Z_logrank,power_W,power_logrank,Z_combo,power_combo\n1,[^\n]*,[^,\n]+,[^,\n]+\n"
             "combo csv columns")
run(0 ${design} EffectDelay=180 --combo 0,0/0,1/1,0)
expect_match("${out}" "\nMaxCombo of G\\(0,0\\), G\\(0,1\\), G\\(1,0\\): Z [0-9.]+ \\(the largest \\|Z\\| of" "combo log line")
run(0 ${design} EffectDelay=180 --combo 0,0/0,1 --solve --format csv)
expect_match("${out}" "\ncombo,true,[0-9]+,[0-9]+,1460," "combo solve row")
foreach(bad "0,0" "0,0/0,0" "0,0/9,1")
  run(2 ${design} --combo ${bad})
  expect_match("${err}" "--combo: " "--combo ${bad}")
endforeach()
run(0 ${design} Maximum,TrialLength=300 --combo 0,0/0,1 --simulate 20 --format csv)
expect_match("${out}" "\ncombo,20,[0-9]+," "combo row of random trials")
run(0 ${design} Maximum,TrialLength=300 --combo 0,0/0,1 --simulate 20 --interim-information 0.5)
expect_match("${err}" "random trials do not test MaxCombo with interim analyses yet" "combo with interims' random trials")
run(1 ${design} --combo 0,0/0,1 --sided 1 --margin 1.2)
expect_match("${err}" "MaxCombo tests superiority" "combo under a margin")

# Under a delayed effect the average hazard ratio and Schoenfeld's deaths for
# it come with the fixed design and each analysis; without one, nothing.
run(0 ${design} EffectDelay=90 --format json)
string(JSON ratio GET "${out}" average_hazard_ratio)
string(JSON deaths GET "${out}" schoenfeld_deaths)
expect_match("${ratio} ${deaths}" "^0\\.72664[0-9]* 307\\.91[0-9]*$" "fixed average hazard ratio")
run(0 ${design} EffectDelay=90 --interim-information 0.5 --format json)
string(JSON ratio GET "${out}" sequential analyses 0 average_hazard_ratio)
string(JSON last GET "${out}" sequential analyses 1 average_hazard_ratio)
expect_match("${ratio} ${last}" "^0\\.754[0-9]* 0\\.72664[0-9]*$" "analyses' average hazard ratios")
run(0 ${design} EffectDelay=90 --interim-information 0.5 --format csv)
expect_match("${out}" "futility_stop_probability,average_hazard_ratio,schoenfeld_deaths
" "csv columns")
run(0 ${design} EffectDelay=90 --interim-information 0.5)
expect_match("${out}" "
average hazard ratio 0.7266 over the 252.1 deaths expected by day 1460; a proportional-hazards design with it needs 307.9 deaths for 80 % power \\(Schoenfeld, a comparison\\)
" "log line")
run(0 ${design} --interim-information 0.5 --format json)
string(FIND "${out}" "average_hazard_ratio" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "an average hazard ratio without a delay: ${out}")
endif()
run(0 ${design} Maximum,TrialLength=30 --fh 0,1 --format csv)
expect_match("${out}" "^length,deaths,W,Z_W,Z_logrank,power_W,power_logrank,Z_FH,power_FH\n" "fh header")
run(0 ${design} --fh 0,1 --solve --format json)
string(JSON fh GET "${out}" solve fh RandomizedOD)
string(JSON fhBelow GET "${out}" solve fh below RandomizedOD)
math(EXPR expected "${fh} - 1")
if(NOT fhBelow EQUAL expected)
  message(FATAL_ERROR "fh solve: ${out}")
endif()

# A design that fails after its search names the maximum length it was made
# for, not a length past it.
run(1 --format csv Maximum,TrialLength=1460 HazardFinalMagnitude=0 --interim 500 RelativeRisk=0.7,0.8)
expect_match("${out}" "\n0,[^\n]*,1460\n1,[^\n]*,1460\n$" "failed_at_length of a design")

# Recruitment at a pace: named in the log's header and the JSON scenario,
# refused with its cause when it is no pace, never a list.
run(0 ${design} Maximum,TrialLength=30 RecruitmentRates=1:90,3:90,6)
expect_match("${out}" "entered over 365 days at relative rates 1, 3 and 6 over days 1-90, 91-180 and 181 to the end of recruitment\n" "pace line")
run(0 ${design} Maximum,TrialLength=30 RecruitmentRates=1:90,3:90,6 --format json)
string(JSON pace GET "${out}" scenario RecruitmentRates)
if(NOT pace STREQUAL "1:90,3:90,6")
  message(FATAL_ERROR "pace in json: ${out}")
endif()
run(2 ${design} RecruitmentRates=1,3:90)
expect_match("${err}" "every part of the recruitment but the last has its duration" "pace without a duration")

# Analyses at events: each analysis's deaths reach its count on its day; the
# timing answers come as objects of their own.
run(0 ${design} --events 100,200 --format json)
string(JSON d1 GET "${out}" sequential analyses 0 deaths)
string(JSON d2 GET "${out}" sequential analyses 1 deaths)
if(d1 LESS 100 OR d1 GREATER 101 OR d2 LESS 200 OR d2 GREATER 201)
  message(FATAL_ERROR "analyses at events: ${out}")
endif()
# Where the bounds spend: information unless deaths are asked for, which the
# JSON and the log then say (a default design's files read as before);
# refused without interims or with another value.
string(JSON spendingTime ERROR_VARIABLE absent GET "${out}" sequential spending_time)
if(NOT absent)
  message(FATAL_ERROR "a default design names its spending time: ${spendingTime}")
endif()
run(0 ${design} --events 0.5,200 --spending-time deaths --format json)
string(JSON spendingTime GET "${out}" sequential spending_time)
string(JSON d1 GET "${out}" sequential analyses 0 deaths)
string(JSON f1 GET "${out}" sequential analyses 0 deaths_fraction)
if(NOT spendingTime MATCHES "^deaths$" OR d1 LESS 100 OR d1 GREATER 101 OR f1 LESS 0.5 OR f1 GREATER 0.51)
  message(FATAL_ERROR "spending on deaths: ${out}")
endif()
run(0 ${design} --events 100,200 --spending-time deaths)
expect_match("${out}" "deaths fraction 0.50[0-9], 10[01] deaths[^\n]*\n[^\n]*\ngroup-sequential log-rank design \\(ldof spending on deaths\\)" "spending on deaths in the log")
run(2 ${design} --spending-time deaths)
expect_match("${err}" "--spending-time says where the bounds of interim analyses spend" "spending time without interims")
run(2 ${design} --events 100,200 --spending-time calendar)
expect_match("${err}" "--spending-time is information or deaths, not calendar" "spending time misspelled")
run(2 ${design} --events 100,5000)
expect_match("${err}" "5000 deaths are not expected within the maximum trial length of 1460 days" "unreachable events")
run(0 ${design} --solve length --format json)
string(JSON length GET "${out}" solve length length)
string(JSON below GET "${out}" solve length below length)
math(EXPR expected "${length} - 1")
if(NOT below EQUAL expected)
  message(FATAL_ERROR "length solve: ${out}")
endif()
run(0 ${design} --events 100,200 --solve events --format json)
string(JSON reachable GET "${out}" solve events reachable)
run(2 ${design} --solve events)
expect_match("${err}" "--solve events finds the fewest deaths of analyses placed by --events" "events solve without events")
run(2 ${design} --solve length RelativeRisk=0.6,0.7 --format csv)

# A stored set describes its whole design: a one-sided set with three
# analyses, binding futility bounds and the weighted test gives what the same
# design on the command line gives, in the search, the solve and random trials.
set(looks --store ${STORE} --set "one-sided three looks")
set(spelled ${design} --alpha 0.025 --power 0.9 --sided 1 --interim-information 0.3333333333333333,0.6666666666666666
    --spending hsd:-4 --futility hsd:-2 --binding --fh 0,1)
foreach(mode "--format;json" "--solve;--format;json" "--simulate;300;--format;json")
  run(0 ${looks} ${mode})
  set(stored "${out}")
  run(0 ${spelled} ${mode})
  if(NOT stored STREQUAL out)
    message(FATAL_ERROR "the stored set's design differs from the command line's (${mode})")
  endif()
endforeach()
string(JSON binding GET "${stored}" sequential binding)
string(JSON stops LENGTH "${stored}" simulation sequential stop_probability)
if(NOT binding OR NOT stops EQUAL 3)
  message(FATAL_ERROR "the set's sequential design is not the one run: ${stored}")
endif()
# The command line's options replace the set's: here the futility family.
run(0 ${looks} --futility ldof)
expect_match("${out}" "futility ldof non-binding" "futility given over a stored set")
run(0 ${looks} --futility ldof --binding)
expect_match("${out}" "futility ldof binding" "binding futility given over a stored set")
# A set without futility bounds takes none from --binding alone.
run(2 --store ${STORE} --set "Small Trial" --interim 2 --binding)
expect_match("${err}" "--binding makes futility bounds binding" "--binding without bounds")

# Times with units: months of 30.4375 days and years of 365.25, rounded to
# the nearest day, give what their days give; a list of them is a grid
# labelled in days; a range of them is refused (it would not hold its
# labels); interim days and recruitment parts take them too.
run(0 RandomizedOD=300 RandomizedND=300 RelativeRisk=0.7 HazardFinalMagnitude=0.73 CensorAfter=100000
    RecruitmentPeriod=12m Maximum,TrialLength=4y EffectDelay=1m --interim 2y --format json)
set(months "${out}")
run(0 RandomizedOD=300 RandomizedND=300 RelativeRisk=0.7 HazardFinalMagnitude=0.73 CensorAfter=100000
    RecruitmentPeriod=365 Maximum,TrialLength=1461 EffectDelay=30 --interim 731 --format json)
if(NOT months STREQUAL out)
  message(FATAL_ERROR "times with units differ from their days")
endif()
run(0 --format csv Maximum,TrialLength=1m,2m RecruitmentPeriod=1 CensorAfter=100)
expect_match("${out}" "\n0,30," "a month is 30 days in a grid's label")
expect_match("${out}" "\n1,61," "two months are 61 days in a grid's label")
run(2 Maximum,TrialLength=12m:24m:6m)
expect_match("${err}" "a range is written in days" "a range of months")
run(2 RecruitmentPeriod=3w)
expect_match("${err}" "not a number of days for RecruitmentPeriod" "an unknown unit")
run(0 RecruitmentPeriod=6m RecruitmentRates=1:3m,2 Maximum,TrialLength=1y CensorAfter=100 --one-trial)
set(months "${out}")
run(0 RecruitmentPeriod=183 RecruitmentRates=1:91,2 Maximum,TrialLength=365 CensorAfter=100 --one-trial)
if(NOT months STREQUAL out)
  message(FATAL_ERROR "recruitment parts in months differ from their days")
endif()

# Hazards in plain terms: a stored set with piecewise medians for the event
# and a yearly share lost gives what the same terms on the command line give
# (times with units), the JSON names them, a list of medians is a grid, and
# a term that reads as none is refused naming its input.
run(0 --store ${STORE} --set "in plain terms" --format json)
set(stored "${out}")
run(0 RandomizedOD=300 RandomizedND=300 RecruitmentPeriod=24m Maximum,TrialLength=36m CensorAfter=100000
    RelativeRisk=0.72 HazardFinalMagnitude=0.73 EventMedian=10m:6m,14m LossShare=0.05@1y --format json)
if(NOT stored STREQUAL out)
  message(FATAL_ERROR "a set in plain terms differs from the same terms given")
endif()
string(JSON median GET "${out}" scenario EventMedian)
string(JSON loss GET "${out}" scenario LossShare)
if(NOT median STREQUAL "304.375:183,426.125" OR NOT loss STREQUAL "0.05@365.25")
  message(FATAL_ERROR "the JSON's plain terms: ${median} ${loss}")
endif()
# The values of inputs that are off (a margin and futility bounds of a
# two-sided test, the early relative risk without a delay, the weights of a
# test that is off) are kept with a set and change no run.
run(0 --store ${STORE} --set "with inputs that are off" --format json --simulate 50)
set(idle "${out}")
run(0 RandomizedOD=300 RandomizedND=300 RecruitmentPeriod=24m Maximum,TrialLength=36m CensorAfter=100000
    RelativeRisk=0.72 HazardFinalMagnitude=0.73 --format json --simulate 50)
if(NOT idle STREQUAL out)
  message(FATAL_ERROR "inputs that are off changed a run:\n${idle}\n${out}")
endif()
run(0 --store ${STORE} --set "in plain terms" --one-trial)
expect_match("${out}" "medians of 304 days for 183 days, then 426 days" "the header's medians")
expect_match("${out}" "5 % by day 365" "the header's share")
run(0 --format csv EventMedian=10m,14m RecruitmentPeriod=1 Maximum,TrialLength=400 CensorAfter=100000)
expect_match("${out}" "\n0,304.375," "a list of medians is a grid")
foreach(case "EventMedian=0.5" "EventShare=1.5@1y" "LossShare=0.1" "EventMedian=10m:6m")
  run(2 ${case})
  string(REGEX REPLACE "=.*" "" name "${case}")
  expect_match("${err}" "${name}: " "the refused term names its input (${case})")
endforeach()

