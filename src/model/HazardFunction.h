// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// h(t) = riseMagnitude * exp(riseSteepness * (t - riseAnchorDay))
//      + declineMagnitude * exp(declineSteepness * (declineLead - t))
// Immutable once built; the magnitudes given to the constructors are spread over
// `span` days, so a flat term sums to its given magnitude over the span.
class tHazardFunction {
public:
    // Arguments in the order the scenario passes them; fails on a span of 0.
    static tHazardFunction Create(int32_t declineLead, double finalMagnitude, double riseSteepness,
                                  double initialMagnitude, double declineSteepness, int32_t span);
    // A rising term alone: Create(0, magnitude, steepness, 0.0, 0.0, span).
    static tHazardFunction CreateRising(int32_t span, double magnitude, double steepness);
    // Constant daily fractions over consecutive periods of days: each piece
    // holds for its days (0: to the end, the last piece's only), day d of
    // participation being the one whose evaluation point lies in (d, d + 1].
    struct tPiece {
        int32_t days = 0;
        double fraction = 0.0;
    };
    // `words` say how it was given ("a median of 426 days"), for its texts.
    static tHazardFunction CreatePieces(std::vector<tPiece> pieces, std::string words = {});
    const std::vector<tPiece> &pieces() const { return pieces_; }

    // The hazard on day t; throws "Floating point overflow" when an exponential
    // or the rounded result leaves the representable range.
    double Evaluate(double t) const;

    // "%.5f * exp(%.5f * (%d-t)) + %.5f * exp(%.5f * (t-%d))", either piece, or "0".
    std::string AsText() const;
    // For a title or a sentence: four significant digits, a part without
    // steepness as its constant ("3.65e-05", "0.5 * exp(0.002 * (t-1460))").
    std::string Description() const;

    double riseMagnitude() const { return riseMagnitude_; }
    double riseSteepness() const { return riseSteepness_; }
    int32_t riseAnchorDay() const { return riseAnchorDay_; }
    double declineMagnitude() const { return declineMagnitude_; }
    double declineSteepness() const { return declineSteepness_; }
    int32_t declineLead() const { return declineLead_; }

private:
    tHazardFunction() = default;

    double riseMagnitude_ = 0.0;
    double riseSteepness_ = 0.0;
    int32_t riseAnchorDay_ = 0;
    double declineMagnitude_ = 0.0;
    double declineSteepness_ = 0.0;
    int32_t declineLead_ = 0;
    std::vector<tPiece> pieces_; // given in pieces: the terms above are unused
    std::string words_;
};
