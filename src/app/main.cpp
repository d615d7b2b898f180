// SPDX-License-Identifier: GPL-3.0-or-later
#include "ErrorReport.h"
#include "MainWindow.h"
#include "SingleInstance.h"
#include "TerminationSignals.h"

#include <QCoreApplication>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifndef QUARVEL_FILE_VERSION
#define QUARVEL_FILE_VERSION "unknown"
#endif

namespace {

const char *CommandLineUsage()
{
    return "usage: quarvel [--help] [--version] [Qt options such as -platform NAME or -style NAME]\n"
           "Plans two-arm clinical trials with a survival end point; see quarvel(1).\n";
}

tfmTavelin *g_window = nullptr;

// Losing the display ends the process from inside Qt with exit(); the
// session is stored on the way out if the window still stands.
void StoreSessionAtExit()
{
    if (g_window)
        g_window->StoreSessionOnExit();
}

} // namespace

int main(int argc, char **argv)
{
    // A file-size limit makes writes fail with an error the store reports,
    // instead of ending the program before it has stored anything.
    std::signal(SIGXFSZ, SIG_IGN);

    // Answered before anything else: no window, no lock.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(CommandLineUsage(), stdout);
            return 0;
        }
        if (argument == "--version") {
            std::printf("quarvel %s\n", QUARVEL_FILE_VERSION);
            return 0;
        }
    }

    if (TakeSingleInstanceLock("20130301 1432") == tInstanceCheck::AlreadyRunning)
        return 0;

    tApplication application(argc, argv);
    // Qt has taken its own options (-platform, -style, ...); anything left is
    // not an option of this program.
    if (argc > 1) {
        std::fprintf(stderr, "quarvel: unknown option %s\n%s", argv[1], CommandLineUsage());
        return 2;
    }
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Quarvel"));
    // Log texts are formatted with a full stop as the decimal point, whatever
    // the desktop's locale; the inputs use the user's separators through QLocale.
    std::setlocale(LC_NUMERIC, "C");

    tfmTavelin fmTavelin;
    g_window = &fmTavelin;
    std::atexit(StoreSessionAtExit);
    tTerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &tTerminationSignals::received, &fmTavelin, [&fmTavelin] { fmTavelin.EndWithoutWindow(); });

    fmTavelin.PlaceOnScreen();
    fmTavelin.FormShow();
    // A signal while a start-up box was open: the program ends here, since
    // the event loop would forget a quit asked for before it runs.
    if (fmTavelin.quitRequested()) {
        g_window = nullptr;
        return 0;
    }
    fmTavelin.show();
    const int status = application.exec();
    g_window = nullptr;
    return status;
}
