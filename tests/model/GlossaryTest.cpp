// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/Glossary.h"
#include "model/HazardFunction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Every input says in one line what it means, and the words the peers use
// otherwise are there to be found.
TEST(Glossary, EveryInputHasItsLineAndTheMisleadingWordsAreExplained)
{
    for (const auto &info : Parameters()) {
        const std::string_view meaning = InputMeaning(info.id);
        EXPECT_FALSE(meaning.empty()) << info.storedName;
        EXPECT_EQ(meaning.find('\n'), std::string_view::npos) << info.storedName;
    }
    EXPECT_NE(InputMeaning(tParam::DropOutMagnitude).find("not dropout"), std::string_view::npos);
    EXPECT_NE(InputMeaning(tParam::LTFUMagnitude).find("dropout"), std::string_view::npos);
    EXPECT_NE(InputMeaning(tParam::HazardFinalMagnitude).find("not per year"), std::string_view::npos);
    std::vector<std::string_view> terms;
    for (const tGlossaryEntry &entry : Glossary())
        terms.push_back(entry.term);
    for (const char *term : {"relative risk", "\"annualized\" mortality", "drop-in", "drop-out", "loss to follow-up",
                             "censor surviving subjects after", "maximum trial length", "old drug, new drug"})
        EXPECT_NE(std::find(terms.begin(), terms.end(), term), terms.end()) << term;
}

// The glossary's example, worked by the model: 0.73 spread over 1460 days is
// a daily fraction of 0.0005 and a median of 1386 days; and the relative risk
// and the hazard ratio it names differ by less than 0.1 % below 0.002 a day.
TEST(Glossary, ItsNumbersAreTheModels)
{
    const tHazardFunction flat = tHazardFunction::CreateRising(1460, 0.73, 0.0);
    const double daily = flat.Evaluate(100);
    EXPECT_NEAR(daily, 0.0005, 1e-12);
    EXPECT_EQ(std::lround(std::log(0.5) / std::log1p(-daily)), 1386);
    for (const double rr : {0.1, 0.5, 0.7, 0.9, 1.5})
        for (const double p : {0.0001, 0.001, 0.002}) {
            const double hr = std::log1p(-rr * p) / std::log1p(-p);
            EXPECT_LT(std::fabs(hr / rr - 1.0), 0.001) << rr << " " << p;
        }
}

} // namespace
