#pragma once

#include <QString>
#include <optional>
#include <utility>

namespace tpos {

// A value being loaded, loaded, or failed to load. A reload keeps the previous value visible.
template <typename T> class AsyncValue {
public:
    enum class Kind { loading, data, error };

    static AsyncValue loading(std::optional<T> previous = std::nullopt) {
        return AsyncValue(Kind::loading, std::move(previous), {});
    }
    static AsyncValue data(T value) { return AsyncValue(Kind::data, std::move(value), {}); }
    static AsyncValue error(QString message, std::optional<T> previous = std::nullopt) {
        return AsyncValue(Kind::error, std::move(previous), std::move(message));
    }

    Kind kind() const { return _kind; }
    bool isLoading() const { return _kind == Kind::loading; }
    bool hasError() const { return _kind == Kind::error; }
    bool hasValue() const { return _value.has_value(); }
    const std::optional<T>& value() const { return _value; }
    const QString& errorMessage() const { return _error; }

private:
    AsyncValue(Kind kind, std::optional<T> value, QString error)
        : _kind(kind), _value(std::move(value)), _error(std::move(error)) {}
    Kind _kind;
    std::optional<T> _value;
    QString _error;
};

} // namespace tpos
