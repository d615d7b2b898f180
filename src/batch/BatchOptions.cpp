#include "BatchOptions.h"

#include "model/Error.h"
#include "model/NumberText.h"

tBatchOptions ParseBatchArguments(const std::vector<std::string> &arguments)
{
    tBatchOptions options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        if (argument == "--one-trial") {
            options.oneTrial = true;
        } else if (argument == "--verbose") {
            options.verbose = true;
        } else if (argument == "--set" || argument == "--store") {
            if (i + 1 >= arguments.size())
                throw tError(argument + " needs a value");
            (argument == "--set" ? options.setName : options.storeFile) = arguments[++i];
        } else {
            const size_t equals = argument.find('=');
            if (equals == std::string::npos || argument.rfind("--", 0) == 0)
                throw tError("unknown argument: " + argument);
            const std::string name = argument.substr(0, equals);
            const auto id = ParameterByStoredName(name);
            if (!id)
                throw tError("unknown input name: " + name);
            tParameterValues probe;
            ApplyOverride(probe, *id, argument.substr(equals + 1));
            options.overrides.emplace_back(*id, argument.substr(equals + 1));
        }
    }
    return options;
}

void ApplyOverride(tParameterValues &values, tParam id, const std::string &text)
{
    const auto &info = ParameterInfo(id);
    if (info.kind == tParamKind::Whole) {
        const auto whole = ParseWhole(text);
        if (!whole || TrimBlanks(text) != text)
            throw tError(std::string("not a 32-bit whole number for ") + info.storedName + ": " + text);
        values.SetWhole(id, *whole);
    } else {
        const auto real = ParseReal(text, ".");
        if (!real || TrimBlanks(text) != text)
            throw tError(std::string("not a decimal number for ") + info.storedName + ": " + text);
        values.SetReal(id, *real);
    }
}

std::string BatchUsage()
{
    std::string usage = "usage: quarvel-batch [--one-trial] [--verbose] [--store FILE] [--set NAME] [NAME=VALUE ...]\n"
                        "NAME is one of:";
    for (const auto &info : Parameters())
        usage += std::string(" ") + info.storedName;
    return usage + "\n";
}
