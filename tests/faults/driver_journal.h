#pragma once

#include "core/utils/json.h"

#include <QString>
#include <vector>

namespace tpos::faults {

// What a driver process saw succeed, one JSON object per line, each line forced to the disk
// before the driver goes on: whatever the parent reads here must have survived the crash.
class DriverJournal {
public:
    explicit DriverJournal(QString path) : _path(std::move(path)) {}

    void append(const Json& record) const;
    // Every complete line; a line cut short by a kill is left out.
    std::vector<Json> records() const;
    const QString& path() const { return _path; }

private:
    QString _path;
};

} // namespace tpos::faults
