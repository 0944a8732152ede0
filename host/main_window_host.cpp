#include "main_window_host.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include <vector>

namespace {
using ModuleMain = int (*)(QMainWindow*, int, char**);

QString modulePath() {
    const QDir data(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data")));
#if defined(Q_OS_WIN)
    return data.filePath(QStringLiteral("app.dll"));
#else
    return data.filePath(QStringLiteral("app.so"));
#endif
}
} // namespace

MainWindowHost::MainWindowHost() {
    // 1280 x 720 logical pixels at (10, 10); Qt applies the monitor's scale itself.
    move(10, 10);
    resize(1280, 720);
}

bool MainWindowHost::startModule(const QStringList& arguments, QString* error) {
    _module.setFileName(modulePath());
    if (!_module.load()) {
        *error = _module.errorString();
        return false;
    }
    auto entry = reinterpret_cast<ModuleMain>(_module.resolve("tarveloModuleMain"));
    if (!entry) {
        *error = QStringLiteral("the module has no entry point tarveloModuleMain");
        return false;
    }
    std::vector<QByteArray> utf8;
    utf8.reserve(static_cast<size_t>(arguments.size()));
    for (const QString& argument : arguments) utf8.push_back(argument.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& argument : utf8) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (entry(this, static_cast<int>(utf8.size()), argv.data()) != 0) {
        *error = QStringLiteral("start-up failed");
        return false;
    }
    return true;
}
