#pragma once

#include "core/utils/json.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <ostream>

// Readable gtest failure messages for Qt texts and places.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}
inline void PrintTo(const QRect& rect, std::ostream* os) {
    *os << rect.width() << 'x' << rect.height() << " at " << rect.x() << ',' << rect.y();
}
