// SPDX-License-Identifier: GPL-3.0-or-later
#include "BatchOptions.h"

#include "SecondHypothesis.h"

#include "model/DayText.h"
#include "model/Error.h"
#include "model/InterimChoices.h"
#include "sim/MaxCombo.h"
#include "model/NumberText.h"
#include "sim/PowerMethod.h"

#include <charconv>
#include <cmath>

namespace {

// Every option the parser below reads. --solve's answer and --merge's files
// follow it without being its one value.
constexpr tOptionInfo kOptions[] = {
    {"--one-trial", false, false}, {"--verbose", false, false},   {"--solve", false, false},
    {"--rows", false, false},      {"--quiet", false, false},     {"--help", false, false},
    {"-h", false, false},          {"--version", false, false},   {"--format", true, false},
    {"--jobs", true, false},       {"--part", true, false},       {"--merge", false, false},
    {"--best-interim", false, false},
    {"--set", true, true},         {"--store", true, true},       {"--scenario", true, true},
    {"--alpha", true, true},       {"--power", true, true},       {"--sided", true, true},
    {"--margin", true, true},      {"--fh", true, true},          {"--interim", true, true},
    {"--interim-information", true, true}, {"--events", true, true}, {"--spending", true, true},
    {"--spending-time", true, true},
    {"--futility", true, true},    {"--binding", false, true},    {"--simulate", true, true},
    {"--seed", true, true},        {"--test-at", true, true},     {"--futility-z", true, true},
    {"--combo", true, true},       {"--second", true, true},      {"--alpha-split", true, true},
    {"--pass", true, true},        {"--correlation", true, true},
    {"--use-correlation", false, true},
};

// The value a parser reads from an option's text, or the error naming the
// option and why.
template <typename tParse>
auto ParsedOrFail(tParse parse, const std::string &option, const std::string &text)
{
    // Filled by the parser only when it fails, and then it becomes the text after "option: " in
    // the thrown error.
    std::string why;
    // The parser returns an empty optional on bad text, and the value itself on good text.
    auto value = parse(text, why);
    if (!value)
        throw tError(option + ": " + why);
    // Returns the parsed value, so each caller assigns it straight to an optional field. Any text
    // that fails throws before this line.
    return *value;
}

} // namespace

// Scans the fixed table in order. The pointer it returns points into that static table and stays
// valid for the whole run.
const tOptionInfo *FindOption(const std::string &name)
{
    // Names must match exactly, so "--Seed" or "--seed=3" matches nothing. The short "-h" is found
    // only because it has its own entry.
    for (const tOptionInfo &option : kOptions)
        if (name == option.name)
            return &option;
    // Null tells the caller that no option has that name. ParseBatchArguments turns that into an
    // "unknown argument" error for anything starting with "--".
    return nullptr;
}

tBatchOptions ParseBatchArguments(const std::vector<std::string> &arguments)
{
    // Fields keep their defaults from the header unless an option sets them. The cross-checks
    // after the loop then judge the finished set.
    tBatchOptions options;
    // Holds the raw NAME=VALUE texts, keeping only the last one given for each name. They are
    // parsed only after every argument has been read.
    std::vector<std::string> assignmentTexts;
    // Moves i onto the value, so the loop's own ++i then skips past it. Any following argument
    // counts as the value, even one starting with "--": "--set --quiet" names the set "--quiet".
    const auto valueOf = [&](size_t &i) -> const std::string & {
        // The option was the last argument. For example, ["--jobs"] fails with "--jobs needs a
        // value".
        if (i + 1 >= arguments.size())
            throw tError(arguments[i] + " needs a value");
        return arguments[++i];
    };
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        // Rejects a misspelled long option before any branch runs. A single-dash word such as "-x"
        // is not caught here and falls through to the later "unknown argument" branch.
        if (argument.rfind("--", 0) == 0 && !FindOption(argument))
            throw tError("unknown argument: " + argument);
        if (argument == "--one-trial") {
            options.oneTrial = true;
        } else if (argument == "--verbose") {
            options.verbose = true;
        } else if (argument == "--solve") {
            options.solve = true;
            // An answer may follow: arms (the default), length, recruitment, events.
            if (i + 1 < arguments.size()) {
                const std::string &next = arguments[i + 1];
                // The answer is consumed only when the next argument is exactly one of these
                // words. "--solve 400" leaves the kind at Arms, and "400" is then read as an
                // argument of its own.
                const std::pair<const char *, tSolveKind> kinds[] = {{"arms", tSolveKind::Arms},
                                                                     {"length", tSolveKind::Length},
                                                                     {"recruitment", tSolveKind::Recruitment},
                                                                     {"events", tSolveKind::Events}};
                for (const auto &[word, kind] : kinds)
                    if (next == word) {
                        options.solveKind = kind;
                        // Skips the answer word so it is not read again as an argument. The four
                        // words differ, so at most one of them can match.
                        ++i;
                    }
            }
        } else if (argument == "--rows") {
            options.rows = true;
        } else if (argument == "--quiet") {
            options.quiet = true;
        } else if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument == "--set") {
            options.setName = valueOf(i);
        } else if (argument == "--store") {
            // An empty store name is refused outright, rather than left to fail later when the
            // file is opened.
            options.storeFile = valueOf(i);
            if (options.storeFile->empty())
                throw tError("--store needs a file name");
        } else if (argument == "--scenario") {
            options.scenarioFiles.push_back(valueOf(i));
        } else if (argument == "--alpha" || argument == "--power") {
            const std::string &text = valueOf(i);
            // Called only to reject text that is not a valid number for this option. The parsed
            // value is not kept, only the text.
            ParseRealText(argument, text);
            // The text as given, so that a warning quotes what was typed.
            (argument == "--alpha" ? options.alpha : options.power) = text;
        } else if (argument == "--format") {
            const std::string &text = valueOf(i);
            // The format word must match exactly in lower case. "CSV" or "Json" falls through to
            // the error.
            if (text == "log")
                options.format = tOutputFormat::Log;
            else if (text == "csv")
                options.format = tOutputFormat::Csv;
            else if (text == "json")
                options.format = tOutputFormat::Json;
            else
                throw tError("--format is log, csv or json, not " + text);
        } else if (argument == "--interim" || argument == "--interim-information" || argument == "--events") {
            // The first of the three options claims the placement. A second use of any of them,
            // the same one included, is an error.
            if (!options.interimOption.empty())
                throw tError("--interim, --interim-information and --events cannot be combined or repeated");
            options.interimOption = argument;
            // The two flags choose how each item is parsed below. When both are false, the items
            // are trial days.
            options.interims.byInformation = argument == "--interim-information";
            options.interims.byEvents = argument == "--events";
            const std::string &text = valueOf(i);
            // Splits the text at each comma, one item per pass. "400,18m" yields "400" and then
            // "18m". An empty item, as in "400,,500", reaches the parser as "" and is refused
            // there.
            for (size_t start = 0;;) {
                const size_t comma = text.find(',', start);
                // Without a further comma, the item runs to the end of the text.
                const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                if (options.interims.byEvents) {
                    const auto deaths = ParseReal(item, ".");
                    // Written as a negated conjunction so that a NaN fails every comparison and is
                    // refused. Counts below 1 are kept as fractions of the final count, as the
                    // usage text explains.
                    if (!deaths || !(*deaths > 0.0 && *deaths <= 1e9))
                        throw tError(argument + ": a number of deaths is above 0, not " + item);
                    options.interims.at.push_back(*deaths);
                    // The --events list includes the final analysis, so up to kMaxAnalyses entries
                    // are allowed here. The day and fraction lists hold only interims and are
                    // capped below.
                    if (options.interims.at.size() > static_cast<size_t>(kMaxAnalyses))
                        throw tError(argument + ": at most " + std::to_string(kMaxAnalyses) + " analyses");
                } else if (options.interims.byInformation) {
                    const auto fraction = ParseReal(item, ".");
                    // Fractions of exactly 0 or 1 are refused. 0.5 passes, and 1.0 would coincide
                    // with the final analysis.
                    if (!fraction || !(*fraction > 0.0 && *fraction < 1.0))
                        throw tError(argument + ": an information fraction lies strictly between 0 and 1, not " + item);
                    options.interims.at.push_back(*fraction);
                } else {
                    const auto day = ParseWholeDays(item);
                    // Days have units applied, so "18m" becomes a whole day count. A day of 0 is
                    // refused.
                    if (!day || *day < 1)
                        throw tError(argument + ": an interim analysis day is a number of days of at least 1 (400, "
                                                "18m), not " + item);
                    options.interims.at.push_back(*day);
                }
                // Each new item must exceed the one before. "400,400" and "400,300" both fail once
                // the second item is added.
                if (options.interims.at.size() > 1 &&
                    options.interims.at.back() <= options.interims.at[options.interims.at.size() - 2])
                    throw tError(argument + ": the interim analyses must increase, not " + text);
                // Checked after the push, so reaching kMaxAnalyses interims fails. This leaves
                // room for the final analysis, which is not listed.
                if (!options.interims.byEvents && options.interims.at.size() >= static_cast<size_t>(kMaxAnalyses))
                    throw tError(argument + ": at most " + std::to_string(kMaxAnalyses - 1) +
                                 " interim analyses besides the final one");
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
        } else if (argument == "--spending-time") {
            const std::string &text = valueOf(i);
            if (text != "information" && text != "deaths")
                throw tError("--spending-time is information or deaths, not " + text);
            // Either accepted word gives the optional a value. Without --spending-time it stays
            // empty, so the stored set's choice can stand.
            options.spendOnDeaths = text == "deaths";
        } else if (argument == "--spending") {
            std::string why;
            // The same spending parser serves --futility below. Its reason text is reported after
            // the option's name.
            const auto spending = ParseSpending(valueOf(i), &why);
            if (!spending)
                throw tError("--spending: " + why);
            options.spending = *spending;
        } else if (argument == "--sided") {
            const std::string &text = valueOf(i);
            // Only the exact texts "1" and "2" pass. "01" and " 1" are refused. The text is kept
            // for MergedAssignments.
            if (text != "1" && text != "2")
                throw tError("--sided is 1 or 2, not " + text);
            options.sided = text;
        } else if (argument == "--futility") {
            std::string why;
            const auto futility = ParseSpending(valueOf(i), &why);
            if (!futility)
                throw tError("--futility: " + why);
            options.futility = *futility;
        } else if (argument == "--binding") {
            options.binding = true;
        } else if (argument == "--test-at") {
            // ParseLooks and ParseFutilityZ share the (text, why) shape that ParsedOrFail expects.
            options.testAt = ParsedOrFail(ParseLooks, argument, valueOf(i));
        } else if (argument == "--futility-z") {
            options.futilityZ = ParsedOrFail(ParseFutilityZ, argument, valueOf(i));
        } else if (argument == "--margin") {
            const std::string &text = valueOf(i);
            const auto margin = ParseReal(text, ".");
            // The bound is strict at 1 and inclusive at kMaxMargin. A margin of 1.0 exactly is
            // refused.
            if (!margin || !(*margin > 1.0 && *margin <= tPowerSettings::kMaxMargin))
                throw tError("--margin is a relative risk above 1 and at most " + LimitText(tPowerSettings::kMaxMargin) + ", not " + text);
            options.margin = text;
        } else if (argument == "--simulate") {
            const std::string &text = valueOf(i);
            const auto trials = ParseWhole(text);
            // The trial count runs from 1 to 100000000. Zero is refused, which keeps simulate == 0
            // meaning "not asked for" in the checks after the loop.
            if (!trials || *trials < 1 || *trials > 100'000'000)
                throw tError("--simulate takes a number of trials from 1 to 100000000, not " + text);
            options.simulate = *trials;
        } else if (argument == "--seed") {
            const std::string &text = valueOf(i);
            uint64_t seed = 0;
            // from_chars accepts only plain digits and reports out_of_range above the uint64_t
            // limit. The end check refuses trailing text such as "12x".
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
            if (error != std::errc{} || end != text.data() + text.size() || text.empty())
                throw tError("--seed takes a whole number from 0 to 18446744073709551615, not " + text);
            // The flag records that --seed was given even when S equals the default of 1.
            options.seed = seed;
            options.seedGiven = true;
        } else if (argument == "--merge") {
            // Every argument after it that is no option names a slice's file.
            while (i + 1 < arguments.size() && arguments[i + 1].rfind("--", 0) != 0 &&
                   arguments[i + 1].find('=') == std::string::npos)
                options.mergeFiles.push_back(arguments[++i]);
            if (options.mergeFiles.empty())
                throw tError("--merge needs the files of the slices");
        } else if (argument == "--fh") {
            const std::string &text = valueOf(i);
            const size_t comma = text.find(',');
            // Without a comma both parts stay empty and the text is refused. "0.5,1" gives rho 0.5
            // and gamma 1.
            const auto rho = comma == std::string::npos ? std::nullopt : ParseReal(text.substr(0, comma), ".");
            const auto gamma = comma == std::string::npos ? std::nullopt : ParseReal(text.substr(comma + 1), ".");
            if (!rho || !gamma || *rho < 0 || *rho > kMaxWeightExponent || *gamma < 0 || *gamma > kMaxWeightExponent)
                throw tError("--fh is RHO,GAMMA, each from 0 to 5, not " + text);
            options.weighted = tWeightedTest{*rho, *gamma};
        } else if (argument == "--combo") {
            options.combo = ParsedOrFail(ParseCombo, argument, valueOf(i));
        } else if (argument == "--second") {
            // The second hypothesis's texts are stored raw here. They are checked together by
            // ParseSecond after the loop, and only when --second was given.
            options.second.kind = valueOf(i);
        } else if (argument == "--alpha-split") {
            options.second.alphaSplit = valueOf(i);
        } else if (argument == "--pass") {
            options.second.pass = valueOf(i);
        } else if (argument == "--correlation") {
            options.second.correlation = valueOf(i);
        } else if (argument == "--use-correlation") {
            // Stored as a text flag so the emptiness test on the second settings after the loop
            // notices it.
            options.second.useCorrelation = "yes";
        } else if (argument.rfind(tSecondSettings::kPrefix, 0) == 0 && argument.find('=') != std::string::npos) {
            // The second hypothesis's own inputs, the last of a name kept.
            const size_t equals = argument.find('=');
            // The name runs from the fourth character up to the first '='. The value is everything
            // after that '='.
            const std::string name = argument.substr(3, equals - 3), text = argument.substr(equals + 1);
            std::erase_if(options.second.inputs, [&](const auto &earlier) { return earlier.first == name; });
            // After the earlier entry is erased, the name moves to the end of the list.
            options.second.inputs.emplace_back(name, text);
        } else if (argument == "--best-interim") {
            options.bestInterim = true;
        } else if (argument == "--jobs") {
            const auto jobs = ParseWhole(valueOf(i));
            if (!jobs || *jobs < 1)
                throw tError("--jobs needs a whole number of at least 1");
            options.jobs = *jobs;
        } else if (argument == "--part") {
            const std::string &text = valueOf(i);
            const size_t slash = text.find('/');
            // "--part 2/3" gives K = 2 and N = 3. A text without '/' leaves both empty and is
            // refused, as is "3/2".
            const auto k = slash == std::string::npos ? std::nullopt : ParseWhole(text.substr(0, slash));
            const auto n = slash == std::string::npos ? std::nullopt : ParseWhole(text.substr(slash + 1));
            if (!k || !n || *n < 1 || *k < 1 || *k > *n)
                throw tError("--part is K/N with 1 <= K <= N, not " + text);
            options.partIndex = *k;
            options.partCount = *n;
            options.parted = true;
        } else if (argument.rfind("--", 0) == 0 || argument.find('=') == std::string::npos) {
            throw tError("unknown argument: " + argument);
        } else {
            // A name given again replaces its earlier value, as MergedAssignments
            // would: the earlier copy goes before this one is expanded.
            const std::string name = NameOf(argument);
            // For example, "A=1 B=2 A=3" leaves the texts "B=2" and "A=3", in that order.
            std::erase_if(assignmentTexts, [&](const std::string &earlier) { return NameOf(earlier) == name; });
            assignmentTexts.push_back(argument);
        }
    }
    // Counted before any is expanded, as in a scenario file.
    CheckGridCount(assignmentTexts);
    for (const std::string &text : assignmentTexts)
        options.assignments.push_back(ParseAssignment(text));
    // The cross-checks run only after every argument is read, so the order of options on the
    // command line never matters.
    if (options.solve && options.oneTrial)
        throw tError("--solve and --one-trial cannot be combined");
    if (options.solveKind != tSolveKind::Arms && options.weighted)
        throw tError("--solve length, recruitment and events answer for the log-rank test, not --fh");
    // The simulate > 0 test relies on the parser refusing 0, so "not given" and "zero trials"
    // cannot be confused.
    if ((options.simulate > 0 || !options.mergeFiles.empty()) && (options.solve || options.oneTrial || options.bestInterim))
        throw tError("--simulate and --merge go with the search, not --solve, --one-trial or --best-interim");
    if (options.simulate > 0 && !options.mergeFiles.empty())
        throw tError("--simulate and --merge cannot be combined");
    // Sequential() is true when the command line itself placed analyses. Interims from a stored
    // set are checked later, as the comment below says.
    if (options.Sequential() && options.oneTrial)
        throw tError(options.interimOption + " needs the search or --solve, not --one-trial");
    // An unset optional compares unequal to "2" and to "1". These sided tests therefore react only
    // to --sided given on the command line, not to a Sided value from a set or scenario file.
    if (options.futility && options.sided == "2")
        throw tError("--futility needs a one-sided design: --sided 1");
    if (options.margin && options.sided == "2")
        throw tError("--margin tests non-inferiority one-sided: --sided 1");
    // Any of these inputs without --second is an error, since they would otherwise be silently
    // ignored.
    const bool secondInputs = !options.second.inputs.empty() || !options.second.alphaSplit.empty() ||
                              !options.second.pass.empty() || !options.second.correlation.empty() ||
                              !options.second.useCorrelation.empty();
    if (secondInputs && options.second.kind.empty())
        throw tError("H2.NAME=VALUE, --alpha-split, --pass and --correlation describe a second hypothesis: "
                     "--second endpoint or subgroup");
    const bool second = !options.second.kind.empty();
    // Run only after the kind is known, so its checks can depend on endpoint versus subgroup.
    if (second)
        ParseSecond(options.second);
    if (second && options.solve && options.solveKind != tSolveKind::Arms)
        throw tError("--second solves for the arms only, not --solve length, recruitment or events");
    // The second hypothesis accepts only the plain efficacy-bound search or --solve for arms, and
    // --simulate. Each option listed here is refused alongside it.
    if (second && (options.oneTrial || options.bestInterim || options.parted || !options.mergeFiles.empty() ||
                   options.futility || options.margin || options.testAt || options.futilityZ || options.weighted ||
                   !options.combo.empty()))
        throw tError("--second designs two hypotheses with efficacy bounds: not yet with --one-trial, "
                     "--best-interim, slices of random trials (--part, --merge), futility bounds, a margin, --fh or "
                     "--combo");
    // With "--sided 1" given explicitly this fails. A two-sided design, whether by default or by
    // "--sided 2", passes.
    if (options.bestInterim && (options.futility || options.sided == "1" || options.margin))
        throw tError("--best-interim places the interim of a two-sided design without futility or margin");
    if (options.bestInterim && (options.solve || options.oneTrial))
        throw tError("--best-interim takes one interim analysis, given by --interim DAY or --interim-information F, "
                     "and the search");
    // What needs the design as a whole (a stored set's interims with the
    // command line's) is checked once it is formed: CheckDesignOptions.
    return options;
}

std::string BatchUsage()
{
    // The fixed text ends with the start of the NAME list. The loop below appends each parameter's
    // stored name to it.
    std::string usage =
        "usage: quarvel-batch [OPTION...] [NAME=VALUE...]\n"
        "Runs the search over trial lengths (or one trial, or the sample-size search) without a window.\n"
        "  --one-trial          one verbose trial of the maximum length instead of the search\n"
        "  --verbose            the search writes each trial's day table\n"
        "  --solve [ANSWER]     find what reaches the target power: arms (the default), the smallest arms\n"
        "                       in the maximum length; length, the shortest trial with the arms given;\n"
        "                       recruitment, the shortest recruitment at the arms' pace per day, the\n"
        "                       follow-up after it kept; events, with --events, the fewest final deaths,\n"
        "                       the interims' counts kept as given\n"
        "  --alpha A            two-sided significance level, 0.0001 to 0.5 (default 0.05)\n"
        "  --power P            target power, 0.5 to 0.9999 (default 0.8)\n"
        "  --format F           log (the run log's lines, the default), csv or json\n"
        "  --rows               with a grid in json, keep each scenario's rows\n"
        "  --store FILE         the settings store to read --set from (default: the user's own)\n"
        "  --set NAME           start from the stored set NAME\n"
        "  --scenario FILE      NAME=VALUE lines, '#' starting a comment; later sources override earlier ones:\n"
        "                       initial values, --set, --scenario, arguments\n"
        "  --jobs N             scenarios run at once (default: every core the process may use)\n"
        "  --part K/N           run only the K-th of N equal slices of the grid\n"
        "  --quiet              no warnings for values held to their inputs' limits\n"
        "  --interim DAYS       interim analyses of the log-rank test at these trial lengths (a,b,...)\n"
        "  --interim-information FRACTIONS\n"
        "                       interim analyses at these fractions of the final information\n"
        "  --events D1,...,DK   every analysis, the final one too, on the first day the expected deaths\n"
        "                       reach its count; the final analysis's day is the trial's length; an\n"
        "                       interim count below 1 is a fraction of the final one (0.5,300: 150, 300)\n"
        "  --spending S         alpha spending: ldof (default), ldpocock, hsd:GAMMA or power:RHO\n"
        "  --spending-time T    where the bounds read their spending: information (the default, the\n"
        "                       fraction of the final information) or deaths (of the final deaths)\n"
        "  --best-interim       with one interim: the interim day of the shortest expected trial\n"
        "  --sided S            the test: 2 (the default) or 1, only in the new drug's favour; every power follows it\n"
        "  --futility F         one-sided, with interims: futility bounds spending 1 - target power by F\n"
        "                       (ldof, ldpocock, hsd:GAMMA or power:RHO), non-binding unless --binding\n"
        "  --binding            the futility bounds bind: the efficacy bounds count them\n"
        "  --combo R1,G1/R2,G2[/...]\n"
        "                       MaxCombo: the largest Z of two to four weighted log-rank tests G(R,G) against\n"
        "                       their joint normal quantile; the fixed design at the maximum length\n"
        "  --second KIND        a second hypothesis, endpoint or subgroup, given by H2.NAME=VALUE (its own\n"
        "                       hazard, relative risk, delay; H2.Share=S a subgroup's share): both tested\n"
        "                       one-sided along a graph, with --alpha-split W1,W2 (default 0.5,0.5),\n"
        "                       --pass G12,G21 (default 1,1) and --correlation R of two end points (0.5);\n"
        "                       H2.Analyses=days:D,...|information:F,...|events:E,...|none and\n"
        "                       H2.Spending=S its own analyses and spending (default: H1's);\n"
        "                       --use-correlation: a subgroup's correlation with all comers sharpens the bounds;\n"
        "                       --simulate N random trials of both (end points: the second event at or after\n"
        "                       the first)\n"
        "  --futility-z Z1,...  one-sided: fixed futility bounds on the Z scale, one per interim, instead of\n"
        "                       --futility (stop when Z < Zk), non-binding unless --binding\n"
        "  --test-at LIST       one-sided: what each interim tests, efficacy, futility or both (the default);\n"
        "                       a look without an efficacy bound spends no alpha, the next one spends it\n"
        "  --margin M           one-sided non-inferiority of the log-rank test: H0 relative risk >= M (M > 1);\n"
        "                       Gehan's and the weighted test have no margin form\n"
        "  --fh RHO,GAMMA       the weighted log-rank test G(rho, gamma) beside the other two\n"
        "  --simulate N         N random trials of the scenario beside the expected-value trial;\n"
        "                       json sets them beside the search, csv writes only their table\n"
        "                       (the search's rows are omitted), with --part K/N one slice\n"
        "  --seed S             the random trials' seed (default 1)\n"
        "  --merge FILE...      add up the slices of one run that --part K/N --simulate N wrote,\n"
        "                       each once, all of them; the inputs are the slices' own\n"
        "  --help               this text\n"
        "  --version            the program's version\n"
        "NAME=VALUE sets one input; VALUE may be a list a,b,c or a range FROM:TO:STEP, and\n"
        "every combination of the lists and ranges is run as a grid, the last name varying fastest.\n"
        "example: quarvel-batch --format csv RelativeRisk=0.6:0.9:0.1 RandomizedOD=200,300 "
        "RandomizedND=300 Maximum,TrialLength=1460\n"
        "CensorAfter left out sets no per-subject limit: every subject is followed to the end of the trial. Given,\n"
        "it censors each subject after that many days, and magnitudes are spread over the follow-up span it sets\n"
        "(a hazard taking more than a day's subjects is refused, naming its inputs).\n"
        "Times in days (RecruitmentPeriod, Maximum,TrialLength, CensorAfter, HazardInitialLead, EffectDelay, --interim,\n"
        "the parts of RecruitmentRates) also take a unit, rounded to the nearest day: 24m (months of 30.4375 days),\n"
        "2y (years of 365.25 days) or 730d; a list may hold them (12m,18m,24m), a range is written in days.\n"
        "EventMedian=M (or M1:D1,...,Mk, medians over periods of participation) or EventShare=S@T (a share S\n"
        "having the event by time T) gives the primary-event hazard in plain terms instead of its curve;\n"
        "LossMedian and LossShare (5 % dropout a year: LossShare=0.05@1y) the loss to follow-up; none restores it.\n"
        "RecruitmentRates=R1:D1,R2:D2,...,Rk paces the recruitment: relative rates over parts of the period, each\n"
        "but the last with its days, the last to the end (1:90,3:90,6 ramps up); one value, never a list.\n"
        "NAME is one of: SignificanceLevel TargetPower Sided NonInferiorityMargin EffectDelay EarlyRelativeRisk "
        "RecruitmentRates EventMedian EventShare LossMedian LossShare";
    // Each name goes after a single space on the same line. The line ends only after the last
    // name.
    for (const auto &info : Parameters())
        usage += std::string(" ") + info.storedName;
    usage += "\n";
    // The note on power, wrapped for a terminal.
    const std::string note = PowerMethodNote(false);
    std::string line;
    // Packs the note's words into lines of at most 90 characters. A word longer than 90 stands on
    // a line of its own. The loop ends once at becomes npos after the last word.
    for (size_t at = 0; at != std::string::npos;) {
        const size_t space = note.find(' ', at);
        const std::string word = note.substr(at, space == std::string::npos ? std::string::npos : space - at);
        // Skips one space. Two spaces in a row yield an empty word, which adds one extra space to
        // the line.
        at = space == std::string::npos ? space : space + 1;
        // For example, a line of 85 characters plus a 6-letter word needs 92, so the 85 are
        // written out and the word starts the next line.
        if (!line.empty() && line.size() + 1 + word.size() > 90) {
            usage += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    // The last line is still unwritten when the loop ends, so it is added here.
    return usage + line + "\n";
}

// The sources in order (--set was applied before): the scenario files, then
// the arguments. A later value of a name replaces an earlier one, lists
// included, and the name takes its new place in the order.
std::vector<tAssignment> MergedAssignments(const tBatchOptions &options)
{
    // Order of entry records precedence: the first entry was set earliest, the last most recently.
    std::vector<tAssignment> merged;
    const auto add = [&](const tAssignment &assignment) {
        // Erasing before pushing moves a repeated name to the end. With a file setting A and B and
        // the arguments setting A, the order becomes B, A.
        std::erase_if(merged, [&](const tAssignment &earlier) { return earlier.name == assignment.name; });
        merged.push_back(assignment);
    };
    // Files are read in the order given, so a later --scenario overrides an earlier one.
    for (const std::string &file : options.scenarioFiles)
        for (const tAssignment &assignment : ReadScenarioFile(file))
            add(assignment);
    for (const tAssignment &assignment : options.assignments)
        add(assignment);
    // These come last, so --alpha, --power, --sided and --margin win over any NAME=VALUE of the
    // same name, wherever it was given.
    if (options.alpha)
        add({tPowerSettings::kAlphaName, {*options.alpha}});
    if (options.power)
        add({tPowerSettings::kTargetName, {*options.power}});
    if (options.sided)
        add({tPowerSettings::kSidedName, {*options.sided}});
    if (options.margin)
        add({tPowerSettings::kMarginName, {*options.margin}});
    // Each name appears exactly once, holding the value from its latest source.
    return merged;
}

