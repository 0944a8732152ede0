#include "host_window.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvelo"));
    QCoreApplication::setApplicationName(QStringLiteral("tarvelo_pos"));

    HostWindow window;
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst(); // the module gets the arguments without the program path
    QString error;
    if (!window.startModule(arguments, &error)) {
        std::fprintf(stderr, "tarvelo_pos: %s\n", error.toUtf8().constData());
        return 1;
    }
    window.show();
    return QApplication::exec();
}
