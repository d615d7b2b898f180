// SPDX-License-Identifier: GPL-3.0-or-later
#include "ErrorReport.h"
#include "HeadlessReport.h"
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

std::string CommandLineUsage()
{
    return std::string("usage: quarvel [--help | -h] [--version | -v] [Qt options such as -platform NAME or -style NAME]\n"
                       "       ") +
           ReportSynopsis() + "Plans two-arm clinical trials with a survival end point; see quarvel(1).\n";
}

// Qt's own options, which QApplication takes: those followed by a value, and
// those that stand alone. Anything else is no option of this program.
bool IsQtOption(const std::string &argument, bool &takesValue)
{
    static const char *const withValue[] = {"-platform", "-platformpluginpath", "-platformtheme", "-plugin",
                                            "-qwindowgeometry", "-geometry", "-qwindowicon", "-icon",
                                            "-qwindowtitle", "-title", "-session", "-display", "-name", "-style",
                                            "-stylesheet"};
    static const char *const alone[] = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};
    takesValue = false;
    for (const char *option : withValue) {
        if (argument == option) {
            takesValue = true;
            return true;
        }
        if (argument.rfind(std::string(option) + "=", 0) == 0)
            return true;
    }
    for (const char *option : alone)
        if (argument == option)
            return true;
    return argument.rfind("-qmljsdebugger=", 0) == 0;
}

// Qt ends the process when no display can be opened; the user is told so in
// the program's own words, with Qt's cause, and the exit status is 1.
void DisplayFailure(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtFatalMsg) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        return;
    }
    std::fprintf(stderr, "quarvel: cannot open the display: %s\n", message.section(QLatin1Char('\n'), 0, 0).toLocal8Bit().constData());
    std::_Exit(1);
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

    // A report without a window: no lock, no display.
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--report")
            return RunHeadlessReport(argc, argv);

    // Answered before anything else: no window, no lock, no display.
    bool platformGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(CommandLineUsage().c_str(), stdout);
            return 0;
        }
        if (argument == "--version" || argument == "-v") {
            std::printf("quarvel %s\n", QUARVEL_FILE_VERSION);
            return 0;
        }
        bool takesValue = false;
        if (!IsQtOption(argument, takesValue) || (takesValue && i + 1 >= argc)) {
            std::fprintf(stderr, "quarvel: unknown option %s\n%s", argv[i], CommandLineUsage().c_str());
            return 2;
        }
        platformGiven = platformGiven || argument.rfind("-platform", 0) == 0;
        if (takesValue)
            ++i;
    }

    if (TakeSingleInstanceLock("20130301 1432") == tInstanceCheck::AlreadyRunning)
        return 0;

    const char *platform = std::getenv("QT_QPA_PLATFORM");
    if (!platformGiven && (!platform || !*platform) && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fputs("quarvel: cannot open the display: neither DISPLAY nor WAYLAND_DISPLAY is set\n", stderr);
        return 1;
    }
    const QtMessageHandler previousHandler = qInstallMessageHandler(DisplayFailure);
    tApplication application(argc, argv);
    qInstallMessageHandler(previousHandler);
    // Qt has taken its own options (-platform, -style, ...); anything left is
    // not an option of this program.
    if (argc > 1) {
        std::fprintf(stderr, "quarvel: unknown option %s\n%s", argv[1], CommandLineUsage().c_str());
        return 2;
    }
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Quarvel"));
    // Log texts are formatted with a full stop as the decimal point, whatever
    // the desktop's locale; the inputs use the user's separators through QLocale.
    std::setlocale(LC_NUMERIC, "C");

    // Signals are taken before the window reads the store, so that one during
    // a long start-up ends it there (see FormShow) instead of after it.
    tTerminationSignals terminationSignals;
    tfmTavelin fmTavelin;
    g_window = &fmTavelin;
    std::atexit(StoreSessionAtExit);
    QObject::connect(&terminationSignals, &tTerminationSignals::received, &fmTavelin, [&fmTavelin] { fmTavelin.EndWithoutWindow(); });

    fmTavelin.PlaceOnScreen();
    fmTavelin.FormShow(&tTerminationSignals::Pending);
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
