#include "faults/driver_journal.h"

#include <QFile>

#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace tpos::faults {

void DriverJournal::append(const Json& record) const {
    const std::string line = record.dump() + "\n";
    const int fd =
        ::open(QFile::encodeName(_path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot open the driver journal");
    const ssize_t written = ::write(fd, line.data(), line.size());
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (written != static_cast<ssize_t>(line.size()) || !synced) {
        throw std::runtime_error("cannot write the driver journal");
    }
}

std::vector<Json> DriverJournal::records() const {
    std::vector<Json> result;
    QFile file(_path);
    if (!file.open(QIODevice::ReadOnly)) return result;
    const QByteArray data = file.readAll();
    qsizetype start = 0;
    for (qsizetype end = data.indexOf('\n'); end >= 0; end = data.indexOf('\n', start)) {
        result.push_back(Json::parse(data.mid(start, end - start).toStdString()));
        start = end + 1;
    }
    return result;
}

} // namespace tpos::faults
