#include "host_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include <vector>

namespace {
using ModuleMain = int (*)(QMainWindow*, tpos::BinaryMessenger*, int, char**);

QString modulePath() {
    const QDir data(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data")));
#if defined(Q_OS_WIN)
    return data.filePath(QStringLiteral("app.dll"));
#else
    return data.filePath(QStringLiteral("app.so"));
#endif
}

QRect availableAt(const QPoint& point) {
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}
} // namespace

HostWindow::HostWindow(std::unique_ptr<RawPrinterSpooler> spooler)
    : _printerChannel(std::make_unique<PrinterMethodChannel>(_messenger, spooler ? std::move(spooler)
                                                                                 : createSystemSpooler())) {
    // Logical pixels: Qt applies the monitor's scale itself.
    setGeometry(fitToScreen(preferredGeometry, availableAt(preferredGeometry.topLeft())));
}

HostWindow::~HostWindow() {
    releasePrinterChannel();
}

void HostWindow::releasePrinterChannel() {
    _printerChannel.reset();
}

QRect HostWindow::fitToScreen(const QRect& preferred, const QRect& available) {
    if (!available.isValid()) return preferred;
    QRect fitted(preferred.topLeft(), preferred.size().boundedTo(available.size()));
    fitted.moveLeft(qBound(available.left(), fitted.left(), available.right() - fitted.width() + 1));
    fitted.moveTop(qBound(available.top(), fitted.top(), available.bottom() - fitted.height() + 1));
    return fitted;
}

void HostWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (_fittedAfterShow) return;
    _fittedAfterShow = true;
    // The title bar and borders are known only now: the whole frame must lie on the screen.
    const QRect available = availableAt(frameGeometry().topLeft());
    const QRect frame = frameGeometry();
    const QRect fittedFrame = fitToScreen(frame, available);
    if (fittedFrame == frame) return;
    const QSize decoration = frame.size() - size();
    resize(fittedFrame.size() - decoration);
    move(fittedFrame.topLeft());
}

void HostWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) releasePrinterChannel();
}

bool HostWindow::startModule(const QStringList& arguments, QString* error) {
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
    for (const QString& argument : arguments)
        utf8.push_back(argument.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& argument : utf8)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (entry(this, &_messenger, static_cast<int>(utf8.size()), argv.data()) != 0) {
        *error = QStringLiteral("start-up failed");
        return false;
    }
    return true;
}
