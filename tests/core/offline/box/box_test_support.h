#pragma once

#include "core/offline/box/box.h"
#include "core/offline/box/box_cipher.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tpos::testing {

inline std::string fixedKey(char fill = 'k') {
    return std::string(BoxCipher::KeySize, fill);
}

inline QByteArray fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A temporary folder holding boxes; every test gets its own.
class BoxFolder : public ::testing::Test {
protected:
    QString dir() const { return _dir.path(); }
    QString path(const QString& file) const { return _dir.filePath(file); }
    std::unique_ptr<Box> open(const QString& name, std::shared_ptr<BoxCipher> cipher = nullptr) {
        return Box::open(dir(), name, std::move(cipher));
    }

private:
    QTemporaryDir _dir;
};

} // namespace tpos::testing
