// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

// The values of inputs that are off, kept so that turning their option on
// again brings back the user's choice: the margin typed while the test is
// two-sided, the spending function of a design without interims, futility
// bounds chosen while they do not apply (fixed ones and what each interim
// tests among them), and "binding" without futility bounds. No run reads them. Stored with a set under these names only when
// they differ from these defaults.
struct tIdleInputs {
    static constexpr const char *kMarginName = "IdleNonInferiorityMargin";
    static constexpr const char *kSpendingName = "IdleSpendingFunction";
    static constexpr const char *kSpendingParameterName = "IdleSpendingParameter";
    static constexpr const char *kFutilityName = "IdleFutilityFunction";
    static constexpr const char *kFutilityParameterName = "IdleFutilityParameter";
    static constexpr const char *kBindingName = "IdleBindingFutility";
    // Fixed futility bounds and what each interim tests, as typed.
    static constexpr const char *kFutilityZName = "IdleFutilityZ";
    static constexpr const char *kTestsName = "IdleInterimTests";

    double margin = 1.0;
    int32_t spendingKind = 0;
    double spendingParameter = 0.0;
    int32_t futilityKind = -1; // a spending family 0 to 3, or 4: fixed bounds on the Z scale
    double futilityParameter = 0.0;
    bool binding = false;
    std::string futilityZ{};
    std::string tests{};

    bool operator==(const tIdleInputs &) const = default;
};
