#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building, testing and packaging quarvel needs on Debian 12, as
# root (cpack makes the Debian packages with the file utility).
set -euo pipefail
packages=(build-essential cmake qt6-base-dev qt6-svg-dev libgl-dev googletest libgtest-dev libbenchmark-dev libboost-dev
          clang libclang-rt-14-dev groff-base man-db bsdextrautils python3 libpcg-cpp-dev nlohmann-json3-dev
          poppler-utils file r-base-dev r-cran-rcpp r-cran-bh r-cran-testthat
          r-cran-knitr r-cran-rmarkdown pandoc qpdf)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi
