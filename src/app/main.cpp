#include "ErrorReport.h"
#include "MainWindow.h"
#include "SingleInstance.h"

#include <QCoreApplication>

#include <clocale>

int main(int argc, char **argv)
{
    if (TakeSingleInstanceLock("20130301 1432") == tInstanceCheck::AlreadyRunning)
        return 0;

    tApplication application(argc, argv);
    // Log texts are formatted with a full stop as the decimal point, whatever
    // the desktop's locale; the inputs use the user's separators through QLocale.
    std::setlocale(LC_NUMERIC, "C");

    tfmTavelin fmTavelin;
    fmTavelin.PlaceOnScreen();
    fmTavelin.FormShow();
    fmTavelin.show();
    return application.exec();
}
