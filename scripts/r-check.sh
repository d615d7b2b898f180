#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the R package's source tarball from the repository (its configure
# copies the program's core sources in) and checks it as CRAN's tools do,
# comparing its numbers with quarvel-batch (QUARVEL_BATCH, default: the
# build folder's). Needs scripts/setup.sh and a build of quarvel-batch.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export QUARVEL_BATCH=${QUARVEL_BATCH:-$root/build/src/quarvel-batch}
export MAKEFLAGS=${MAKEFLAGS:--j2}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$root/r" && ./configure)
cd "$work"
R CMD build --no-build-vignettes "$root/r"
# Warnings fail the check as errors do; notes are shown.
_R_CHECK_FORCE_SUGGESTS_=false R CMD check --no-manual quarvel_*.tar.gz
if grep -q "^Status:.*WARNING" quarvel.Rcheck/00check.log; then
  echo "R CMD check gave warnings" >&2
  exit 1
fi
