#pragma once

#include "core/utils/provider_container.h"

#include <qcorotask.h>

#include <QHash>
#include <QString>
#include <optional>

namespace tpos {

// Per-user secret texts (the account token, offline credentials, the box key). Operations run one
// at a time in start order. Implementations: a protected file per platform; memory for tests.
class SecureStore {
public:
    virtual ~SecureStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

class MemorySecureStore final : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override {
        if (!_values.contains(key)) co_return std::nullopt;
        co_return _values.value(key);
    }
    QCoro::Task<> write(QString key, QString value) override {
        _values.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override {
        _values.remove(key);
        co_return;
    }

private:
    QHash<QString, QString> _values;
};

extern const Provider<SecureStore> secureStoreProvider;

} // namespace tpos
