#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Both manual pages rendered at 80 columns, as man shows them in a terminal:
# no warnings, every option, name and path whole, every example line as it
# can be pasted into a shell.
set -uo pipefail
DATA=$1
BATCH=$(realpath -- "$2")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

render() { MANWIDTH=80 man --warnings=w -l "$1" 2>"$work/warnings" | col -bx; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/run"

for page in quarvel quarvel-batch; do
  render "$DATA/$page.1" >"$work/$page.txt"
  [ -s "$work/warnings" ] && fail "$page.1: $(cat "$work/warnings")"
  # A hyphen at a line's end inside a word is a name broken in two.
  grep -nE '[[:alnum:]]-$' "$work/$page.txt" && fail "$page.1: a word is hyphenated across lines"
  awk 'length > 80 { exit 1 }' "$work/$page.txt" || fail "$page.1: a line wider than 80 columns"
done

# Every option of --help, and every input name, whole in quarvel-batch(1).
for option in $("$BATCH" --help | grep -oE '^  --[a-z-]+'); do
  grep -qE -- "(^|[^-[:alnum:]])$option([^-[:alnum:]]|$)" "$work/quarvel-batch.txt" || fail "quarvel-batch.1: $option"
done
for name in $("$BATCH" --help | sed -n 's/^NAME is one of: //p'); do
  grep -qF -- "$name" "$work/quarvel-batch.txt" || fail "quarvel-batch.1: $name"
done
for text in "~/.config/Orwen/Tavelin.reg" "XDG_CONFIG_HOME" "XDG_RUNTIME_DIR" "HOME"; do
  grep -qF -- "$text" "$work/quarvel-batch.txt" || fail "quarvel-batch.1: $text"
  grep -qF -- "$text" "$work/quarvel.txt" || fail "quarvel.1: $text"
done

# The examples run as pasted: each is taken from the page and given to the
# shell's parser (and the runner's own, with --help appended to stop it).
sed -n '/^EXAMPLES/,/^SEE ALSO/p' "$work/quarvel-batch.txt" | sed -n 's/^       \(quarvel-batch .*\)/\1/p; s/^           \(.*\)/\1/p' \
  | sed -e ':a' -e '/\\$/N; s/\\\n *//; ta' >"$work/examples"
[ "$(wc -l <"$work/examples")" -ge 4 ] || fail "examples: $(cat "$work/examples")"
while read -r example; do
  bash -n -c "$example" || fail "example does not parse: $example"
  # Redirections in an example are carried out by eval: in the scratch
  # folder, so that no example leaves a file where the test was started.
  # shellcheck disable=SC2086
  (cd "$work/run" && SLURM_ARRAY_TASK_ID=1 eval "set -- ${example#quarvel-batch }" &&
    "$BATCH" "$@" --help >/dev/null 2>"$work/err") || fail "example refused: $example: $(head -1 "$work/err")"
done <"$work/examples"

[ "$failures" = 0 ]
