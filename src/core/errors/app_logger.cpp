#include "core/errors/app_logger.h"

#include "core/errors/secret_text.h"

#include <cstdio>
#include <mutex>

namespace tpos {

namespace {
AppLogger::Sink& sink() {
    static AppLogger::Sink instance;
    return instance;
}

// Lines come from worker threads too (the boxes open side by side): one line at a time reaches the
// sink or standard output, and a sink is never swapped while it writes. Recursive, so a sink that
// logs does not lock itself out.
std::recursive_mutex& loggerLock() {
    static std::recursive_mutex lock;
    return lock;
}
} // namespace

void AppLogger::log(const QString& message) {
    // An error text logged here may quote a secret the server echoed.
    const QString line = QStringLiteral("[tarvelo_pos] ") + SecretText::redact(message);
    const std::lock_guard<std::recursive_mutex> hold(loggerLock());
    try {
        if (sink()) {
            sink()(line);
            return;
        }
        const QByteArray utf8 = line.toUtf8();
        std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    } catch (...) {
        // Logging never fails its caller.
    }
}

void AppLogger::event(const QString& name, std::initializer_list<std::pair<const char*, QString>> fields) {
    QString text = name;
    for (const auto& [key, value] : fields) {
        text += QLatin1Char(' ') + QLatin1String(key) + QLatin1Char('=') + value;
    }
    log(text);
}

void AppLogger::setSink(Sink newSink) {
    const std::lock_guard<std::recursive_mutex> hold(loggerLock());
    sink() = std::move(newSink);
}

} // namespace tpos
