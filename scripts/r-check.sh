#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the R package's source tarball as scripts/r-tarball.sh does and
# checks it as CRAN's tools do (--as-cran; --no-manual where pdflatex is
# missing), its tests comparing its numbers with quarvel-batch
# (QUARVEL_BATCH, default: the build folder's). Then installs the tarball
# into an empty library beside only R's own packages, Rcpp and BH, and
# runs an example there; and makes sure the package folder alone is refused
# at once, and a tarball is never packed from a stale copy. Needs
# scripts/setup.sh and a build of quarvel-batch.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export QUARVEL_BATCH=${QUARVEL_BATCH:-$root/build/src/quarvel-batch}
export MAKEFLAGS=${MAKEFLAGS:--j2}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tarball=$("$root/scripts/r-tarball.sh" "$work" | tail -n 1)

manual=()
command -v pdflatex >/dev/null || manual=(--no-manual)
# Offline, CRAN's incoming checks cannot ask CRAN; everything else runs.
(cd "$work" && _R_CHECK_CRAN_INCOMING_REMOTE_=false _R_CHECK_FORCE_SUGGESTS_=false \
  R CMD check --as-cran "${manual[@]}" "$tarball")
if grep -q "^Status:.*\(WARNING\|ERROR\)" "$work/quarvel.Rcheck/00check.log"; then
  echo "R CMD check gave warnings" >&2
  exit 1
fi

# A clean library: R's own packages, and only Rcpp and BH besides.
site="$work/site" library="$work/library"
mkdir -p "$site" "$library"
for package in Rcpp BH; do
  ln -s "$(Rscript -e "cat(find.package('$package'))")" "$site/$package"
done
R_LIBS_SITE="$site" R_LIBS_USER="$work/none" R CMD INSTALL --library="$library" "$tarball"
R_LIBS_SITE="$site" R_LIBS_USER="$work/none" R_LIBS="$library" Rscript -e '
  library(quarvel)
  d <- quarvel_design(RandomizedOD = 300, RandomizedND = 300, RecruitmentPeriod = "12m", RelativeRisk = 0.7,
                      MaximumTrialLength = "4y", CensorAfter = 100000, HazardFinalMagnitude = 0.73)
  stopifnot(nrow(quarvel_inputs()) == 17, all(sample_size(d, power = 0.9)$reachable))
  cat("installed in a clean library and ran\n")'

# The package folder alone stops at once, naming the script.
if (cd "$work" && R CMD build "$root/r" > build.log 2>&1); then
  echo "R CMD build of r/ alone did not stop" >&2
  exit 1
fi
grep -q "scripts/r-tarball.sh" "$work/build.log" || { cat "$work/build.log" >&2; exit 1; }
echo "the package folder alone is refused, naming scripts/r-tarball.sh"
