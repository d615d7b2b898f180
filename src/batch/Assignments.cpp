// SPDX-License-Identifier: GPL-3.0-or-later
#include "Assignments.h"

#include "model/DayText.h"
#include "model/Error.h"
#include "model/NumberText.h"
#include "model/StringFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsPowerName(const std::string &name)
{
    return name == tPowerSettings::kAlphaName || name == tPowerSettings::kTargetName;
}

// The test's sides and non-inferiority margin, stored beside the level.
bool IsTestName(const std::string &name)
{
    return name == tPowerSettings::kSidedName || name == tPowerSettings::kMarginName;
}

bool IsEffectName(const std::string &name)
{
    return name == tEffectSettings::kDelayName || name == tEffectSettings::kEarlyName;
}

// The pace of recruitment: one value of its own form (its commas and colons
// are no list or range).
bool IsPaceName(const std::string &name) { return name == tRecruitmentPace::kName; }

// A hazard given in plain terms: a median (its pieces' colons and commas
// make one value) or a share.
bool IsPlainName(const std::string &name)
{
    return name == tPlainRisks::kEventMedianName || name == tPlainRisks::kEventShareName ||
           name == tPlainRisks::kLossMedianName || name == tPlainRisks::kLossShareName;
}
bool IsMedianName(const std::string &name)
{
    return name == tPlainRisks::kEventMedianName || name == tPlainRisks::kLossMedianName;
}
// One value whose own colons and commas are no list or range.
bool IsOneValue(const std::string &name, const std::string &value)
{
    return IsPaceName(name) || (IsPlainName(name) && value.find(':') != std::string::npos);
}

bool IsWholeName(const std::string &name)
{
    if (name == tEffectSettings::kDelayName || name == tPowerSettings::kSidedName)
        return true;
    const auto id = ParameterByStoredName(name);
    return id && ParameterInfo(*id).kind == tParamKind::Whole;
}


// The inputs measured in days, which also take a time with a unit (24m, 2y).
bool IsDayName(const std::string &name)
{
    if (name == tEffectSettings::kDelayName)
        return true;
    const auto id = ParameterByStoredName(name);
    return id && (*id == tParam::RecruitmentPeriod || *id == tParam::MaximumTrialLength ||
                  *id == tParam::CensorAfter || *id == tParam::HazardInitialLead);
}

int32_t ParseWholeText(const std::string &name, const std::string &text)
{
    if (IsDayName(name)) {
        const auto days = ParseWholeDays(text);
        if (!days)
            throw tError("not a number of days for " + name + " (730, 730d, 24m or 2y): " + text);
        return *days;
    }
    const auto whole = ParseWhole(text);
    if (!whole || TrimBlanks(text) != text)
        throw tError("not a 32-bit whole number for " + name + ": " + text);
    return *whole;
}

// "0 to 1": the range of a name's input.
std::string RangeText(const std::string &name)
{
    if (name == tEffectSettings::kDelayName)
        return "0 to 100000";
    if (name == tEffectSettings::kEarlyName)
        return "0 to 5";
    if (name == tPowerSettings::kAlphaName)
        return LimitText(tPowerSettings::kMinAlpha) + " to " + LimitText(tPowerSettings::kMaxAlpha);
    if (name == tPowerSettings::kTargetName)
        return LimitText(tPowerSettings::kMinTarget) + " to " + LimitText(tPowerSettings::kMaxTarget);
    if (name == tPowerSettings::kSidedName)
        return "1 to 2";
    if (name == tPowerSettings::kMarginName)
        return "1 to " + LimitText(tPowerSettings::kMaxMargin);
    const auto &info = ParameterInfo(*ParameterByStoredName(name));
    return LimitText(info.minimum) + " to " + LimitText(info.maximum);
}

// Digits after the decimal point that a number's text carries, its exponent
// counted: "2.50" has 2, "1e-3" 3, "1.5e2" 0.
int DecimalPlaces(const std::string &text)
{
    const size_t e = text.find_first_of("eE");
    const std::string mantissa = text.substr(0, e);
    const size_t point = mantissa.find('.');
    int64_t places = point == std::string::npos ? 0 : static_cast<int64_t>(mantissa.size() - point - 1);
    if (e != std::string::npos) {
        const auto exponent = ParseWhole(text.substr(e + 1));
        places -= exponent ? *exponent : 0;
    }
    return static_cast<int>(std::clamp<int64_t>(places, 0, 1000));
}

constexpr size_t kMaxAxisValues = 1'000'000;

// The decimal number `scaled` × 10^-places as text, for strtod.
std::string ScaledDecimal(__int128 scaled, int places)
{
    const bool negative = scaled < 0;
    std::string digits = Int128Text(negative ? -scaled : scaled);
    if (places > 0) {
        if (digits.size() <= static_cast<size_t>(places))
            digits.insert(0, static_cast<size_t>(places) + 1 - digits.size(), '0');
        digits.insert(digits.size() - static_cast<size_t>(places), ".");
    }
    return (negative ? "-" : "") + digits;
}

// A range FROM:TO:STEP read but not yet expanded: its values are
// FROM + k STEP for k below `count`.
struct tRange {
    bool whole = false;
    int64_t wholeFrom = 0, wholeStep = 0;
    // Reals: in decimal when `exact`, as the texts are written, so
    // 0.3:0.7:0.1 gives 0.3, 0.4, ... 0.7 and 1e-3:5e-3:1e-3 five values.
    bool exact = false;
    int places = 0;
    long double fromScaled = 0, stepScaled = 0;
    double from = 0, step = 0;
    int64_t count = 0;
};

tRange ReadRange(const std::string &name, const std::string &text)
{
    const size_t first = text.find(':');
    const size_t second = text.find(':', first + 1);
    if (second == std::string::npos || text.find(':', second + 1) != std::string::npos)
        throw tError("a range is FROM:TO:STEP, not " + text + " (" + name + ")");
    const std::string fromText = text.substr(0, first);
    const std::string toText = text.substr(first + 1, second - first - 1);
    const std::string stepText = text.substr(second + 1);
    tRange range;
    // Months and years are no whole steps of days: a range of them would be
    // labelled in days it does not hold.
    if (HasDayUnit(fromText) || HasDayUnit(toText) || HasDayUnit(stepText))
        throw tError("a range is written in days; months or years go in a list (12m,18m,24m), not " + text + " (" +
                     name + ")");
    if (IsWholeName(name)) {
        const int64_t from = ParseWholeText(name, fromText), to = ParseWholeText(name, toText);
        const int64_t step = ParseWholeText(name, stepText);
        if (step <= 0 || to < from)
            throw tError("a range needs FROM <= TO and a positive STEP: " + text + " (" + name + ")");
        if (static_cast<uint64_t>((to - from) / step) >= kMaxAxisValues)
            throw tError("a range of more than a million values: " + text + " (" + name + ")");
        range.whole = true;
        range.wholeFrom = from;
        range.wholeStep = step;
        range.count = (to - from) / step + 1;
        return range;
    }
    const double from = ParseRealText(name, fromText), to = ParseRealText(name, toText);
    const double step = ParseRealText(name, stepText);
    if (!(step > 0) || to < from)
        throw tError("a range needs FROM <= TO and a positive STEP: " + text + " (" + name + ")");
    // More than 30 decimal places do not fit the scaled integers: such a
    // range is refused rather than counted in binary, where its last value
    // can pass TO.
    const int places = std::max(DecimalPlaces(fromText), DecimalPlaces(stepText));
    if (places > 30)
        throw tError("a range's FROM and STEP take at most 30 decimal places: " + text + " (" + name + ")");
    const long double scale = std::pow(10.0L, places);
    range.fromScaled = std::nearbyint(static_cast<long double>(from) * scale);
    range.stepScaled = std::nearbyint(static_cast<long double>(step) * scale);
    const long double toScaled = static_cast<long double>(to) * scale;
    range.exact = std::fabs(range.fromScaled) < 1e30L && std::fabs(toScaled) < 1e30L && range.stepScaled >= 1 &&
                  range.stepScaled < 1e30L;
    range.places = places;
    range.from = from;
    range.step = step;
    const long double count = range.exact
                                  ? std::floor((toScaled - range.fromScaled) / range.stepScaled * (1 + 1e-15L) + 1e-9L) + 1
                                  : std::floor((to - from) / step + 1e-9) + 1;
    if (!(count >= 1) || count > static_cast<long double>(kMaxAxisValues))
        throw tError("a range of more than a million values: " + text + " (" + name + ")");
    range.count = static_cast<int64_t>(count);
    return range;
}

std::vector<std::string> ExpandRange(const std::string &name, const std::string &text)
{
    const tRange range = ReadRange(name, text);
    std::vector<std::string> values;
    values.reserve(static_cast<size_t>(range.count));
    for (int64_t k = 0; k < range.count; ++k) {
        if (range.whole) {
            values.push_back(std::to_string(range.wholeFrom + k * range.wholeStep));
            continue;
        }
        // Each value is the double nearest its decimal, labelled by its
        // shortest text.
        const double value =
            range.exact ? std::strtod(ScaledDecimal(static_cast<__int128>(range.fromScaled) +
                                                        k * static_cast<__int128>(range.stepScaled),
                                                    range.places)
                                          .c_str(),
                                      nullptr)
                        : range.from + static_cast<double>(k) * range.step;
        values.push_back(ShortestText(value));
    }
    return values;
}

} // namespace

double ParseRealText(const std::string &name, const std::string &text)
{
    const auto real = ParseReal(text, ".");
    if (!real || TrimBlanks(text) != text)
        throw tError("not a decimal number for " + name + ": " + text);
    return *real;
}

// A regular file of at most `maxBytes` only, so that a folder, a device or a
// FIFO gets a message instead of an endless or blocked read.
std::string ReadInputFile(const std::string &path, off_t maxBytes)
{
    const auto fail = [&](const std::string &cause) { throw tError(path + ": cannot be read: " + cause); };
    const std::string tooLarge = StringFormat("larger than %lld MiB", static_cast<long long>(maxBytes >> 20));
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        fail(std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        fail(std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        fail("not a regular file");
    if (info.st_size > maxBytes)
        fail(tooLarge);
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(std::strerror(errno));
        if (n == 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
        if (static_cast<off_t>(text.size()) > maxBytes)
            fail(tooLarge);
    }
    return text;
}

std::string ValueText(const tParameterValues &values, const std::string &name)
{
    if (IsPaceName(name))
        return values.RecruitmentPace().Text();
    if (IsPlainName(name)) {
        const tPlainRisks plain = values.PlainRisks();
        const tPlainRisk &risk = name == tPlainRisks::kEventMedianName || name == tPlainRisks::kEventShareName
                                     ? plain.event
                                     : plain.loss;
        const std::string text = IsMedianName(name) ? risk.MediansText() : risk.ShareText();
        return text.empty() ? "none" : text;
    }
    if (name == tEffectSettings::kDelayName)
        return std::to_string(values.EffectSettings().delay);
    if (name == tEffectSettings::kEarlyName)
        return ShortestText(values.EffectSettings().earlyRelativeRisk);
    if (name == tPowerSettings::kAlphaName)
        return ShortestText(values.PowerSettings().alpha);
    if (name == tPowerSettings::kTargetName)
        return ShortestText(values.PowerSettings().targetPower);
    if (name == tPowerSettings::kSidedName)
        return std::to_string(values.PowerSettings().sided);
    if (name == tPowerSettings::kMarginName)
        return ShortestText(values.PowerSettings().margin);
    const tParam id = *ParameterByStoredName(name);
    if (ParameterInfo(id).kind == tParamKind::Whole)
        return std::to_string(values.WholeValue(id));
    return ShortestText(values.RealValue(id));
}

namespace {

// NAME and VALUE of a NAME=VALUE text whose name is known.
std::pair<std::string, std::string> SplitAssignment(const std::string &text)
{
    const size_t equals = text.find('=');
    if (equals == std::string::npos)
        throw tError("not NAME=VALUE: " + text);
    // "Maximum,TrialLength" holds a comma of its own: the name is whatever
    // stored name the text starts with.
    std::string name = text.substr(0, equals);
    if (!ParameterByStoredName(name) && !IsPowerName(name) && !IsEffectName(name) && !IsTestName(name) &&
        !IsPaceName(name) && !IsPlainName(name))
        throw tError("unknown input name: " + name);
    return {std::move(name), text.substr(equals + 1)};
}


// How many values a NAME=VALUE text gives, counted without expanding it.
int64_t CountValues(const std::string &text)
{
    const auto [name, value] = SplitAssignment(text);
    if (IsOneValue(name, value))
        return 1;
    if (value.find(':') != std::string::npos)
        return ReadRange(name, value).count;
    return static_cast<int64_t>(std::count(value.begin(), value.end(), ',')) + 1;
}

} // namespace

std::string NameOf(const std::string &text) { return text.substr(0, text.find('=')); }

void CheckGridCount(const std::vector<std::string> &texts)
{
    unsigned __int128 scenarios = 1;
    for (const std::string &text : texts) {
        scenarios *= static_cast<unsigned __int128>(CountValues(text));
        if (scenarios > std::numeric_limits<uint64_t>::max())
            throw tError("the grid has more scenarios than 64 bits can count");
    }
}

tAssignment ParseAssignment(const std::string &text)
{
    auto [name, value] = SplitAssignment(text);
    tAssignment assignment{std::move(name), {}, false};
    if (IsOneValue(assignment.name, value)) {
        assignment.values.push_back(value);
    } else if (value.find(':') != std::string::npos) {
        assignment.values = ExpandRange(assignment.name, value);
        assignment.grid = true;
    } else if (value.find(',') != std::string::npos) {
        assignment.grid = true;
        size_t start = 0;
        while (true) {
            const size_t comma = value.find(',', start);
            assignment.values.push_back(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
            if (assignment.values.size() >= kMaxAxisValues)
                throw tError("a list of more than a million values (" + assignment.name + ")");
        }
    } else {
        assignment.values.push_back(value);
    }
    // Every value is checked now, so a grid never fails half-way on a typo.
    // A grid's items are labels of the values used, so an item its input
    // would hold to another value, or one outside its range, is refused.
    tParameterValues probe;
    for (std::string &one : assignment.values) {
        const std::string warning = ApplyValue(probe, assignment.name, one);
        if (!assignment.grid)
            continue;
        if (!warning.empty())
            throw tError("the item " + one + " of " + assignment.name + " lies outside its input's range " +
                         RangeText(assignment.name));
        one = ValueText(probe, assignment.name);
    }
    return assignment;
}

std::vector<tAssignment> ReadScenarioFile(const std::string &path)
{
    return ParseScenarioText(ReadInputFile(path, 16 * 1024 * 1024), path);
}

std::vector<tAssignment> ParseScenarioText(const std::string &text, const std::string &path)
{
    std::vector<std::pair<int, std::string>> lines;
    size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (int lineNumber = 1; start < text.size(); ++lineNumber) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A '#' starts a comment to the end of the line; no name or value
        // holds one.
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        const std::string trimmed(TrimBlanks(line));
        if (trimmed.empty())
            continue;
        // A control byte would be echoed unseen in the messages below: it is
        // named instead (a NUL from a binary file, an escape sequence).
        if (const auto control = std::find_if(trimmed.begin(), trimmed.end(),
                                              [](unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; });
            control != trimmed.end())
            throw tError(path + ":" + std::to_string(lineNumber) +
                         StringFormat(": a control character (byte 0x%02X) in the line", static_cast<unsigned char>(*control)));
        try {
            const std::string name = SplitAssignment(trimmed).first;
            std::erase_if(lines, [&](const auto &earlier) { return NameOf(earlier.second) == name; });
            lines.emplace_back(lineNumber, trimmed);
        } catch (const tError &error) {
            throw tError(path + ":" + std::to_string(lineNumber) + ": " + error.what());
        }
    }
    // Counted before any is expanded, so a grid too large to count is
    // refused at once instead of after its axes have filled the memory.
    // A name given again replaces its earlier line, which is never expanded.
    std::vector<std::string> texts;
    for (const auto &[lineNumber, text] : lines)
        texts.push_back(text);
    try {
        CheckGridCount(texts);
    } catch (const tError &error) {
        throw tError(path + ": " + error.what());
    }
    std::vector<tAssignment> assignments;
    for (const auto &[lineNumber, text] : lines) {
        try {
            assignments.push_back(ParseAssignment(text));
        } catch (const tError &error) {
            throw tError(path + ":" + std::to_string(lineNumber) + ": " + error.what());
        }
    }
    return assignments;
}

// A limit as people write it: 100000 and 0.0001, not 1e+05 and 1e-04.
std::string LimitText(double value)
{
    if (value != 0 && (std::fabs(value) < 1e-6 || std::fabs(value) >= 1e15))
        return ShortestText(value);
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    return std::string(text, result.ptr);
}

std::string ApplyValue(tParameterValues &values, const std::string &name, const std::string &text)
{
    if (IsPlainName(name)) {
        // A median replaces a share given before and the other way round;
        // "none" gives the hazard back to its curve.
        tPlainRisks plain = values.PlainRisks();
        tPlainRisk &risk = name == tPlainRisks::kEventMedianName || name == tPlainRisks::kEventShareName ? plain.event
                                                                                                          : plain.loss;
        if (text == "none") {
            risk = {};
        } else {
            std::string why;
            const auto given = IsMedianName(name) ? tPlainRisk::ParseMedians(text, &why) : tPlainRisk::ParseShare(text, &why);
            if (!given)
                throw tError(name + ": " + why);
            risk = *given;
        }
        values.WritePlainRisks(plain);
        return {};
    }
    if (IsPaceName(name)) {
        std::string why;
        const auto pace = tRecruitmentPace::Parse(text, &why);
        if (!pace)
            throw tError(name + ": " + why);
        values.WriteRecruitmentPace(*pace);
        return {};
    }
    if (IsEffectName(name)) {
        tEffectSettings effect = values.EffectSettings();
        const bool delay = name == tEffectSettings::kDelayName;
        const double typed = delay ? static_cast<double>(ParseWholeText(name, text)) : ParseRealText(name, text);
        if (delay)
            effect.delay = tEffectSettings::HoldDelay(static_cast<int64_t>(typed));
        else
            effect.earlyRelativeRisk = typed;
        values.WriteEffectSettings(effect);
        const double held = delay ? values.EffectSettings().delay : values.EffectSettings().earlyRelativeRisk;
        if (held != typed)
            return "warning: " + name + "=" + text + " is held to " + LimitText(held) + ", the limit of its input";
        return {};
    }
    if (IsTestName(name)) {
        // No input holds these to a limit: a value outside is refused.
        tPowerSettings power = values.PowerSettings();
        if (name == tPowerSettings::kSidedName) {
            const int32_t sided = ParseWholeText(name, text);
            if (sided != 1 && sided != 2)
                throw tError(name + " is 1 or 2, not " + text);
            power.sided = sided;
        } else {
            const double margin = ParseRealText(name, text);
            if (!(margin >= 1.0 && margin <= tPowerSettings::kMaxMargin))
                throw tError(name + " is a relative risk from 1 to " + LimitText(tPowerSettings::kMaxMargin) +
                             ", not " + text);
            power.margin = margin;
        }
        values.SetPowerSettings(power);
        return {};
    }
    if (IsPowerName(name)) {
        const double real = ParseRealText(name, text);
        tPowerSettings power = values.PowerSettings();
        const bool alpha = name == tPowerSettings::kAlphaName;
        (alpha ? power.alpha : power.targetPower) = real;
        values.SetPowerSettings(power);
        const double held = alpha ? values.PowerSettings().alpha : values.PowerSettings().targetPower;
        if (held != real)
            return "warning: " + name + "=" + text + " is held to " + LimitText(held) + ", the limit of its input";
        return {};
    }
    const tParam id = *ParameterByStoredName(name);
    const auto &info = ParameterInfo(id);
    if (info.kind == tParamKind::Whole) {
        const int32_t whole = ParseWholeText(name, text);
        values.SetWhole(id, whole);
        if (whole < info.minimum || whole > info.maximum)
            return StringFormat("warning: %s=%d lies outside the input's range %.0f to %.0f; it is used as it is",
                                name.c_str(), whole, info.minimum, info.maximum);
        return {};
    }
    const double real = ParseRealText(name, text);
    values.SetReal(id, real);
    if (values.RealValue(id) != real)
        return "warning: " + name + "=" + text + " is held to " + LimitText(values.RealValue(id)) +
               ", the limit of its input";
    return {};
}

