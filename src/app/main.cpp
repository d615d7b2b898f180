#include "ErrorReport.h"
#include "MainWindow.h"
#include "SingleInstance.h"
#include "TerminationSignals.h"

#include <QCoreApplication>

#include <clocale>
#include <csignal>
#include <cstdlib>

namespace {

tfmTavelin *g_window = nullptr;

// Losing the display ends the process from inside Qt with exit(); the
// session is stored on the way out if the window still stands.
void StoreSessionAtExit()
{
    if (g_window)
        g_window->StoreSessionIfNotStored();
}

} // namespace

int main(int argc, char **argv)
{
    // A file-size limit makes writes fail with an error the store reports,
    // instead of ending the program before it has stored anything.
    std::signal(SIGXFSZ, SIG_IGN);

    if (TakeSingleInstanceLock("20130301 1432") == tInstanceCheck::AlreadyRunning)
        return 0;

    tApplication application(argc, argv);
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
    fmTavelin.show();
    const int status = application.exec();
    g_window = nullptr;
    return status;
}
