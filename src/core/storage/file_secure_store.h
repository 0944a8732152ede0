#pragma once

#include "core/storage/secure_store.h"
#include "core/utils/json.h"
#include "core/utils/serial_chain.h"

namespace tpos {

// The secure store on Linux: one JSON object of texts in "secure_store.json" in the
// application-support folder, readable by the user alone (file 0600, folder 0700) and replaced
// atomically on every write. Operations run one at a time in start order, across every instance.
// A file that cannot be read is never deleted or replaced: the operation fails and the file stays
// for a person to look at (it may hold the only copy of the box key).
class FileSecureStore final : public SecureStore {
public:
    explicit FileSecureStore(QString directory);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    QString filePath() const { return _path; }

private:
    Json load() const;
    void save(const Json& entries) const;

    QString _path;
    static SerialChain chain;
};

} // namespace tpos
