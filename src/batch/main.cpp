// quarvel-batch: the search or the one-trial run without a window, printing
// exactly the lines the run log would receive.

#include "BatchOptions.h"
#include "model/Error.h"
#include "model/ParameterValues.h"
#include "model/Scenario.h"
#include "sim/BestTrialSearch.h"
#include "settings/SettingsSets.h"
#include "sim/LogSink.h"

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace {

class tStdoutLog : public tLogSink {
public:
    tStdoutLog() { std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16); }
    void AddToLog(std::string_view line) override
    {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    }
};

int Fail(const std::string &message)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", ErrorBoxText(message).c_str());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "C");
    // A file-size limit is an ordinary write error, not the end of the run.
    std::signal(SIGXFSZ, SIG_IGN);
    tBatchOptions options;
    try {
        options = ParseBatchArguments(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const tError &e) {
        std::fprintf(stderr, "quarvel-batch: %s\n%s", e.what(), BatchUsage().c_str());
        return 2;
    }

    tStdoutLog log;
    try {
        tParameterValues values;
        if (options.setName) {
            tSettingsStore store(options.storeFile.value_or(tSettingsStore::DefaultPath()));
            store.SetNoticeHandler([](const std::string &text) { std::fprintf(stderr, "%s\n", text.c_str()); });
            if (!settings::SetExists(store, *options.setName))
                return Fail("No set named \"" + *options.setName + "\" is stored in \"" + store.path() + "\"");
            settings::RestoreSettingsSet(store, *options.setName, values);
        }
        for (const auto &[id, text] : options.overrides)
            ApplyOverride(values, id, text);
        tScenario scenario;
        tCaptureListener quiet;
        CaptureBasicData(scenario, values, quiet);
        tSimulationState state;
        tTrialRunner runner(scenario, state, log, [] {});
        if (options.oneTrial)
            runner.RunOneTrial();
        else
            runner.FindBestTrial(options.verbose);
    } catch (const std::bad_alloc &) {
        return Fail("Out of memory");
    } catch (const std::exception &e) {
        return Fail(e.what());
    }
    std::fflush(stdout);
    return 0;
}
