// SPDX-License-Identifier: GPL-3.0-or-later
// Read before every source of the package (the makefile's -include): the
// arithmetic as the program compiles it, no contraction of a multiply and
// an add into one rounding, so that every double is quarvel-batch's on any
// processor. Fast math is never on by default.
#pragma once
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif
