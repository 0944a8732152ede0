#pragma once

#include <QLibrary>
#include <QMainWindow>
#include <QStringList>

// The host's main window: loads the application module and hands it the window.
class MainWindowHost : public QMainWindow {
    Q_OBJECT
public:
    MainWindowHost();

    // Loads "data/app.so" beside the program and runs its entry point. Returns false, with the
    // reason in `error`, when the module cannot be loaded or its start-up failed.
    bool startModule(const QStringList& arguments, QString* error);

private:
    QLibrary _module;
};
