// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

// Alpha-spending functions of group-sequential designs: how much of the
// two-sided level a design may spend by a given fraction of its information.
enum class tSpendingKind {
    OBrienFleming,   // Lan-DeMets O'Brien-Fleming type
    Pocock,          // Lan-DeMets Pocock type
    HwangShihDeCani, // parameter gamma, -40 to 40
    PowerFamily,     // Kim-DeMets, parameter rho, 0.1 to 10
};

struct tSpending {
    tSpendingKind kind = tSpendingKind::OBrienFleming;
    double parameter = 0.0;

    // The two-sided level spent by information fraction t (0..1) of a design
    // at two-sided level alpha: 2 a(t), a(t) the one-sided function at alpha/2.
    double Spent(double t, double alpha) const;
    // The one-sided function itself: what a one-sided design at level a
    // (or a futility boundary spending beta = a) spends by fraction t.
    double OneSided(double t, double a) const;

    // "ldof", "ldpocock", "hsd:GAMMA", "power:RHO".
    std::string Name() const;
    // For people: "Lan-DeMets O'Brien-Fleming", "Hwang-Shih-DeCani γ = −4".
    std::string Title() const;
    bool operator==(const tSpending &) const = default;
};

inline constexpr double kMinGamma = -40.0, kMaxGamma = 40.0;
inline constexpr double kMinRho = 0.1, kMaxRho = 10.0;

// The spending function a name gives, or nullopt with `why` filled in.
std::optional<tSpending> ParseSpending(const std::string &text, std::string *why = nullptr);
