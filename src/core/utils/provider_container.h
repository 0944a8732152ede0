#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace tpos {

class ProviderContainer;

// A typed provider: a named factory of one long-lived service. Providers are declared once, as
// globals next to what they provide, and read through a ProviderContainer.
template <typename T> class Provider {
public:
    using Factory = std::function<std::shared_ptr<T>(ProviderContainer&)>;
    Provider(const char* name, Factory factory) : _name(name), _factory(std::move(factory)) {}
    Provider(const Provider&) = delete;
    Provider& operator=(const Provider&) = delete;

    const char* name() const { return _name; }
    std::shared_ptr<T> create(ProviderContainer& container) const { return _factory(container); }

private:
    const char* _name;
    Factory _factory;
};

// Holds every provider's value: created on the first read and kept for the life of the container
// (the root container lives as long as the process). Overrides are installed before anything reads
// the provider and are never replaced afterwards.
class ProviderContainer {
public:
    ProviderContainer() = default;
    ProviderContainer(const ProviderContainer&) = delete;
    ProviderContainer& operator=(const ProviderContainer&) = delete;
    ~ProviderContainer();

    template <typename T> std::shared_ptr<T> read(const Provider<T>& provider) {
        const void* key = &provider;
        if (auto it = _values.find(key); it != _values.end()) return std::static_pointer_cast<T>(it->second);
        if (_creating.count(key)) {
            throw std::logic_error(std::string("provider depends on itself: ") + provider.name());
        }
        _creating[key] = true;
        std::shared_ptr<T> value;
        try {
            value = provider.create(*this);
        } catch (...) {
            _creating.erase(key);
            throw;
        }
        _creating.erase(key);
        _values.emplace(key, value);
        _order.push_back(key);
        return value;
    }

    template <typename T> void overrideWith(const Provider<T>& provider, std::shared_ptr<T> value) {
        const void* key = &provider;
        if (_values.count(key)) {
            throw std::logic_error(std::string("provider already created: ") + provider.name());
        }
        _values.emplace(key, std::move(value));
        _order.push_back(key);
    }

    template <typename T> bool exists(const Provider<T>& provider) const {
        return _values.count(&provider) != 0;
    }

private:
    std::unordered_map<const void*, std::shared_ptr<void>> _values;
    std::unordered_map<const void*, bool> _creating;
    std::vector<const void*> _order; // creation order; values are released in reverse
};

} // namespace tpos
