#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <utility>

namespace tpos {

// The module's diagnostic output: one line per event, "[tarvelo_pos] " + a dotted event name and
// key=value pairs. Never carries passwords, PINs or whole tokens.
class AppLogger {
public:
    static void log(const QString& message);

    // "name k1=v1 k2=v2"; values are written as they are, neither quoted nor escaped.
    static void event(const QString& name,
                      std::initializer_list<std::pair<const char*, QString>> fields = {});

    // Tests capture lines here; null restores standard output.
    using Sink = std::function<void(const QString& line)>;
    static void setSink(Sink sink);
};

} // namespace tpos
