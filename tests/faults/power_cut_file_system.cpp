#include "faults/power_cut_file_system.h"

#include "core/utils/json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace tpos::faults {

namespace {

bool isBoxFile(const QString& name) {
    return name.endsWith(QStringLiteral(".box")) || name.endsWith(QStringLiteral(".boxc")) ||
           name.contains(QStringLiteral(".box.damaged-"));
}

QString contentPath(const QString& durable, int identity) {
    return durable + QStringLiteral("/content-%1").arg(identity);
}

QString namesPath(const QString& durable) {
    return durable + QStringLiteral("/names.json");
}

// Written whole under a temporary name and renamed: a kill never leaves half of it. Only the
// process dies, never the machine, so no flush is needed here.
void writeWhole(const QString& path, const QByteArray& bytes) {
    const QString temporary = path + QStringLiteral(".tmp");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot keep the durable state in " + path.toStdString());
    file.close();
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0)
        throw std::runtime_error("cannot keep the durable state in " + path.toStdString());
}

QByteArray readWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

} // namespace

PowerCutFileSystem::PowerCutFileSystem(QString documents, QString durable)
    : _documents(QDir(documents).absolutePath()), _durable(std::move(durable)) {
    QDir().mkpath(_documents);
    QDir(_durable).removeRecursively();
    QDir().mkpath(_durable);
    for (const QFileInfo& file : QDir(_documents).entryInfoList(QDir::Files)) {
        if (!isBoxFile(file.fileName())) continue;
        const int identity = identityOf(file.fileName());
        writeWhole(contentPath(_durable, identity), readWhole(file.absoluteFilePath()));
    }
    keepNames();
}

bool PowerCutFileSystem::tracked(const QString& path) const {
    const QFileInfo info(path);
    return QDir(info.absolutePath()).absolutePath() == _documents && isBoxFile(info.fileName());
}

QString PowerCutFileSystem::nameOf(const QString& path) const {
    return QFileInfo(path).fileName();
}

int PowerCutFileSystem::identityOf(const QString& name) {
    const auto it = _names.find(name);
    if (it != _names.end()) return it->second;
    const int identity = _nextIdentity++;
    _names[name] = identity;
    return identity;
}

int PowerCutFileSystem::open(const QByteArray& path, int flags, mode_t mode) {
    const std::lock_guard<std::recursive_mutex> lock(_mutex);
    const QString file = QFile::decodeName(path);
    const int fd = BoxFileSystem::open(path, flags, mode);
    if (fd >= 0 && tracked(file)) {
        identityOf(nameOf(file)); // a file created now is a new identity with nothing durable yet
        _fdNames.insert(fd, nameOf(file));
    }
    return fd;
}

int PowerCutFileSystem::close(int fd) {
    const std::lock_guard<std::recursive_mutex> lock(_mutex);
    _fdNames.remove(fd);
    return BoxFileSystem::close(fd);
}

void PowerCutFileSystem::beforeSync() {
    ++_syncs;
    if (_beforeSync) _beforeSync(_syncs);
}

void PowerCutFileSystem::keepContent(int fd) {
    const auto it = _fdNames.constFind(fd);
    if (it == _fdNames.constEnd()) return;
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw std::runtime_error("cannot read a synced box file");
    QByteArray bytes(static_cast<qsizetype>(info.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::pread(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done), done);
        if (got <= 0) break;
        done += got;
    }
    bytes.truncate(done);
    writeWhole(contentPath(_durable, identityOf(*it)), bytes);
}

int PowerCutFileSystem::fdatasync(int fd) {
    const std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (_fdNames.contains(fd)) beforeSync();
    const int result = BoxFileSystem::fdatasync(fd);
    if (result == 0) keepContent(fd);
    return result;
}

int PowerCutFileSystem::fsync(int fd) {
    const std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (_fdNames.contains(fd)) beforeSync();
    const int result = BoxFileSystem::fsync(fd);
    if (result == 0) keepContent(fd);
    return result;
}

int PowerCutFileSystem::rename(const QByteArray& from, const QByteArray& to) {
    const std::lock_guard<std::recursive_mutex> lock(_mutex);
    const int result = BoxFileSystem::rename(from, to);
    const QString source = QFile::decodeName(from);
    const QString target = QFile::decodeName(to);
    if (result == 0 && tracked(source) && tracked(target)) {
        const int identity = identityOf(nameOf(source));
        _names.erase(nameOf(source));
        _names[nameOf(target)] = identity;
        for (auto it = _fdNames.begin(); it != _fdNames.end(); ++it) {
            if (it.value() == nameOf(source)) it.value() = nameOf(target);
        }
    }
    return result;
}

int PowerCutFileSystem::unlink(const QByteArray& path) {
    const std::lock_guard<std::recursive_mutex> lock(_mutex);
    const int result = BoxFileSystem::unlink(path);
    const QString file = QFile::decodeName(path);
    if (result == 0 && tracked(file)) _names.erase(nameOf(file));
    return result;
}

int PowerCutFileSystem::syncFolder(const QByteArray& path) {
    const std::lock_guard<std::recursive_mutex> lock(_mutex);
    const bool documents = QDir(QFile::decodeName(path)).absolutePath() == _documents;
    if (documents) beforeSync();
    const int result = BoxFileSystem::syncFolder(path);
    if (result == 0 && documents) keepNames();
    return result;
}

void PowerCutFileSystem::keepNames() {
    Json names = Json::object();
    for (const auto& [name, identity] : _names)
        names[toStdString(name)] = identity;
    writeWhole(namesPath(_durable), QByteArray::fromStdString(names.dump()));
}

void PowerCutFileSystem::rebuild(const QString& documents, const QString& durable) {
    const Json names = Json::parse(readWhole(namesPath(durable)).toStdString());
    for (const QFileInfo& file : QDir(documents).entryInfoList(QDir::Files)) {
        if (isBoxFile(file.fileName())) QFile::remove(file.absoluteFilePath());
    }
    for (const auto& [name, identity] : names.items()) {
        // A name made durable before any of its bytes: the file is there, empty.
        QFile file(QDir(documents).filePath(toQString(name)));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("cannot rebuild " + name);
        file.write(readWhole(contentPath(durable, identity.get<int>())));
    }
}

} // namespace tpos::faults
