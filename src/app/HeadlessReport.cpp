// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeadlessReport.h"

#include "ErrorReport.h"
#include "MainWindow.h"
#include "batch/BatchOptions.h"
#include "model/Error.h"
#include "settings/SettingsSets.h"

#include <QApplication>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int RunHeadlessReport(int argc, char **argv)
{
    std::string file;
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--report") {
            if (i + 1 >= argc) {
                std::fputs("quarvel: --report needs the file to write\n", stderr);
                return 2;
            }
            file = argv[++i];
        } else {
            arguments.push_back(argument);
        }
    }
    tBatchOptions options;
    std::vector<tAssignment> assignments;
    try {
        options = ParseBatchArguments(arguments);
        assignments = MergedAssignments(options);
        for (const tAssignment &assignment : assignments)
            if (assignment.grid)
                throw tError("a report is of one scenario: " + assignment.name + " has a list or a range");
    } catch (const tError &error) {
        std::fprintf(stderr, "quarvel: %s\n", error.what());
        return 2;
    }

    // No display is needed, and none is touched.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    std::setlocale(LC_NUMERIC, "C");
    SetQuitting(); // errors go to standard error
    try {
        tParameterValues values;
        if (options.setName) {
            tSettingsStore store(options.storeFile.value_or(tSettingsStore::DefaultPath()));
            store.SetReadOnly();
            store.SetNoticeHandler([](const std::string &text) { std::fprintf(stderr, "%s\n", text.c_str()); });
            store.Read();
            if (!settings::SetExists(store, *options.setName))
                throw tError("No set named \"" + *options.setName + "\" is stored in \"" + store.path() + "\"");
            settings::RestoreSettingsSet(store, *options.setName, values);
        }
        for (const tAssignment &assignment : assignments)
            ApplyValue(values, assignment.name, assignment.values.front());
        if (options.weighted)
            values.WriteWeightSettings({true, options.weighted->rho, options.weighted->gamma});
        // The window's own store stays untouched: a private one is used.
        QTemporaryDir folder;
        tfmTavelin window(folder.filePath(QStringLiteral("Orwen/Tavelin.reg")).toStdString());
        window.resize(1000, 1100);
        window.FormShow();
        window.LoadValues(values);
        window.btnFindBestTrialClick();
        window.btnFindSampleSizeClick();
        window.SaveReport(QString::fromStdString(file));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "quarvel: %s\n", ErrorBoxText(error.what()).c_str());
        return 1;
    }
    return 0;
}
