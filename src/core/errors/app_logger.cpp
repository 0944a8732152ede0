#include "core/errors/app_logger.h"

#include <cstdio>

namespace tpos {

namespace {
AppLogger::Sink& sink() {
    static AppLogger::Sink instance;
    return instance;
}
} // namespace

void AppLogger::log(const QString& message) {
    const QString line = QStringLiteral("[tarvelo_pos] ") + message;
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
    sink() = std::move(newSink);
}

} // namespace tpos
