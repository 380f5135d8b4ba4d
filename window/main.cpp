/*
 * Starts the application, sets the window icon from a resource and shows the main window.
 */
#include "mainwindow.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":qtRastavel.png")));
    MainWindow window;
    window.show();
    return application.exec();
}
