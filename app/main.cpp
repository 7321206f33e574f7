// The program starts on the main window with a few table names until the setup window
// and the start-up flow take over the start.
#include "Artwork.h"
#include "Form2.h"
#include "QtDialogs.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Bramblecast"));
    QApplication::setOrganizationName(QStringLiteral("Keltwick"));
    QApplication::setWindowIcon(bramblecast::ProgramIcon());
    // Closing either window ends the program, also while the other one is hidden.
    QApplication::setQuitOnLastWindowClosed(false);

    bramblecast::QtDialogs dialogs;
    bramblecast::Form2 mainWindow(dialogs, [] { return bramblecast::LoginDetails{}; });
    QObject::connect(&mainWindow, &bramblecast::Form2::programEndRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    mainWindow.List1->addItems({QStringLiteral("customers"), QStringLiteral("invoice_lines"),
                                QStringLiteral("Orders"), QStringLiteral("products")});
    mainWindow.List2->addItems({QStringLiteral("CUSTOMERS"), QStringLiteral("EMPLOYEES"), QStringLiteral("SALES")});
    mainWindow.show();
    return app.exec();
}
