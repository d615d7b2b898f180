// SPDX-License-Identifier: GPL-3.0-or-later
#include "HazardFunction.h"

#include "Error.h"
#include "Extended.h"
#include "FloatChecks.h"
#include "StringFormat.h"

#include <cmath>

namespace {

// An infinite exponential is reported as overflow at once, rather than being left for the sticky
// flags to catch at the end of a phase.
tExtended Exponential(tExtended x)
{
    const tExtended result = std::exp(x);
    if (std::isinf(result))
        throw tError(msg::kFloatOverflow);
    return result;
}

tExtended Term(double magnitude, tExtended exponent)
{
    // The exponential is formed even for a zero magnitude: its overflow is an
    // error whatever it is multiplied by.
    const tExtended term = static_cast<tExtended>(magnitude) * Exponential(exponent);
    // A finite magnitude times a large but finite exponential can still overflow, so the product
    // is checked separately.
    if (std::isinf(term))
        throw tError(msg::kFloatOverflow);
    return term;
}

} // namespace

namespace {

// "0.00162 a day for 300 days, then 0.00100 a day": pieces as people read them.
std::string PiecesText(const std::vector<tHazardFunction::tPiece> &pieces, const char *format)
{
    std::string text;
    // Pieces are joined with ", then ". A length is shown only for a positive-length piece that is
    // not the last, since the last fraction holds for every later day.
    for (size_t i = 0; i < pieces.size(); ++i) {
        text += (i ? ", then " : "") + StringFormat(format, pieces[i].fraction) + " a day";
        if (pieces[i].days > 0 && i + 1 < pieces.size())
            text += StringFormat(" for %d days", pieces[i].days);
    }
    return text;
}

} // namespace

// Each magnitude is spread over the span as a daily fraction: 0.73 over a span of 1460 gives
// 0.0005. A zero span fails in CheckedDivide: with "invalid" for a zero magnitude and with
// "division by zero" otherwise. The rise is anchored on the span's last day, so at t = span it
// equals M / span; the decline equals M0 / span on its lead day.
tHazardFunction tHazardFunction::Create(int32_t declineLead, double finalMagnitude, double riseSteepness,
                                        double initialMagnitude, double declineSteepness, int32_t span)
{
    const double spanAsReal = static_cast<double>(span);
    tHazardFunction h;
    h.riseMagnitude_ = CheckedDivide(finalMagnitude, spanAsReal);
    h.riseSteepness_ = riseSteepness;
    h.riseAnchorDay_ = span;
    h.declineMagnitude_ = CheckedDivide(initialMagnitude, spanAsReal);
    h.declineSteepness_ = declineSteepness;
    h.declineLead_ = declineLead;
    return h;
}

// The declining part has zero magnitude and zero steepness, so its exponent in Evaluate is always
// 0 and cannot overflow.
tHazardFunction tHazardFunction::CreateRising(int32_t span, double magnitude, double steepness)
{
    return Create(0, magnitude, steepness, 0.0, 0.0, span);
}

// Whenever the pieces are not empty, they take precedence in Evaluate, Description and AsText over
// the parametric fields.
tHazardFunction tHazardFunction::CreatePieces(std::vector<tPiece> pieces, std::string words)
{
    tHazardFunction h;
    h.pieces_ = std::move(pieces);
    h.words_ = std::move(words);
    return h;
}

double tHazardFunction::Evaluate(double t) const
{
    if (!pieces_.empty()) {
        // Day d of participation is evaluated anywhere in (d, d + 1].
        const double day = std::ceil(t) - 1.0;
        double end = 0.0;
        for (const tPiece &piece : pieces_) {
            end += piece.days;
            // end is the cumulative last day covered so far. A piece with a length of zero or less
            // covers every day left.
            if (piece.days <= 0 || day <= end)
                return piece.fraction;
        }
        // Past the end of all the pieces, the last fraction continues.
        return pieces_.back().fraction;
    }
    const tExtended day = t;
    // The decline is m0 exp(s0 (lead − t)) and the rise is m exp(s (t − anchor)), both carried in
    // tExtended.
    const tExtended decline = Term(declineMagnitude_, static_cast<tExtended>(declineSteepness_) *
                                                          (static_cast<tExtended>(declineLead_) - day));
    const tExtended rise = Term(riseMagnitude_, static_cast<tExtended>(riseSteepness_) *
                                                    (day - static_cast<tExtended>(riseAnchorDay_)));
    const tExtended sum = decline + rise;
    // Narrowing to double can overflow even when the extended-precision sum was finite, so the
    // result is checked again.
    const double result = static_cast<double>(sum);
    if (std::isinf(result))
        throw tError(msg::kFloatOverflow);
    return result;
}

std::string tHazardFunction::Description() const
{
    if (!pieces_.empty())
        return PiecesText(pieces_, "%.4g") + (words_.empty() ? "" : ": " + words_);
    // Four significant digits, so that 0.0000365 is not shown as 0.00004,
    // and a part without steepness as the constant it is.
    const auto part = [](double magnitude, double steepness, const char *exponent) {
        // A part with zero steepness is printed as its constant alone, with no exp factor.
        return steepness == 0.0 ? StringFormat("%.4g", magnitude)
                                : StringFormat("%.4g * exp(%.4g * ", magnitude, steepness) + exponent + ")";
    };
    std::string text;
    if (declineMagnitude_ != 0.0)
        text = part(declineMagnitude_, declineSteepness_, StringFormat("(%d-t)", declineLead_).c_str());
    if (riseMagnitude_ != 0.0)
        text += (text.empty() ? "" : " + ") + part(riseMagnitude_, riseSteepness_, StringFormat("(t-%d)", riseAnchorDay_).c_str());
    // When both parts have zero magnitude, the text is "0" rather than empty.
    return text.empty() ? "0" : text;
}


// This uses fixed decimals, five for the parametric form and seven for pieces. At five decimals,
// 0.0000365 prints as 0.00004, which is the loss that Description's four significant digits avoid.
std::string tHazardFunction::AsText() const
{
    if (!pieces_.empty())
        return PiecesText(pieces_, "%.7f") + (words_.empty() ? "" : " (" + words_ + ")");
    std::string decline;
    if (declineMagnitude_ != 0.0)
        decline = StringFormat("%.5f * exp(%.5f * (%d-t))", declineMagnitude_, declineSteepness_, declineLead_);
    std::string rise;
    if (riseMagnitude_ != 0.0)
        rise = StringFormat("%.5f * exp(%.5f * (t-%d))", riseMagnitude_, riseSteepness_, riseAnchorDay_);
    if (!decline.empty() && !rise.empty())
        return decline + " + " + rise;
    if (!decline.empty())
        return decline;
    if (!rise.empty())
        return rise;
    return "0";
}
