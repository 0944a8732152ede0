// Provisioning members of PosBootstrapRepository: the register set-up screen lists the store's
// registers, links this terminal to one, or creates a default register when there is none.
#include "core/api/register_json.h"
#include "core/errors/app_exception.h"
#include "core/localization/translation_table.h"
#include "core/utils/json_read.h"
#include "features/register/data/pos_bootstrap_repository.h"

namespace tpos {

namespace {

const QString deviceIdMetaKey = QStringLiteral("pos_device_id");
const QString deviceCodeMetaKey = QStringLiteral("pos_device_code");
const QString registerIdMetaKey = QStringLiteral("pos_register_id");
const QString registerCodeMetaKey = QStringLiteral("pos_register_code");

bool hasText(const std::optional<QString>& text) {
    if (!text) return false;
    const Json value = *text;
    return RegisterJson::notBlank(&value);
}

bool usable(const PosRegister& posRegister) {
    return !posRegister.id.isEmpty() || hasText(posRegister.code);
}

Json optionalText(const std::optional<QString>& text) {
    return text ? Json(*text) : Json(nullptr);
}

// The register list of a reply: under "items", "registers" or "data", one level deeper when that
// holds an object ({"data": {"items": [...]}}).
std::vector<PosRegister> registerList(const Json& data) {
    const Json* found = RegisterJson::pick(data, {"items", "registers", "data"});
    if (!found) return {};
    Json list = *found;
    if (list.is_object()) {
        const Json* inner = RegisterJson::pick(list, {"data", "items"});
        list = inner ? *inner : Json::array();
    }
    const Json& elements = JsonRead::strictList(list, QStringLiteral("registers"));
    std::vector<PosRegister> registers;
    for (const Json& element : elements) {
        if (!element.is_object()) continue;
        PosRegister posRegister = PosRegister::fromJson(element);
        if (usable(posRegister)) registers.push_back(std::move(posRegister));
    }
    return registers;
}

// The register's id as the server's integer, or null when it is not a whole number.
Json numericRegisterId(const QString& id) {
    bool ok = false;
    const qlonglong value = id.trimmed().toLongLong(&ok);
    return ok ? Json(value) : Json(nullptr);
}

} // namespace

QCoro::Task<std::vector<PosRegister>> PosBootstrapRepository::fetchRegisters() {
    co_await applyPersistedContextHeaders();
    const ApiEnvelope envelope = co_await _api->fetchPosRegisters();
    co_return registerList(envelope.data);
}

QCoro::Task<> PosBootstrapRepository::selectRegister(PosRegister posRegister) {
    // The context of another register must come from the server.
    _serverLoadAwaited = false;
    _serverLoadOffered.reset();
    if (!usable(posRegister)) {
        throw AppException(TableText{screenKey("contextRegisterWithoutNumber")},
                           AppExceptionType::validation);
    }
    {
        auto write = _store->setMetadata(registerIdMetaKey, Json(posRegister.id));
        co_await std::move(write);
    }
    {
        auto write = _store->setMetadata(registerCodeMetaKey, optionalText(posRegister.code));
        co_await std::move(write);
    }
    _api->setRegisterId(Json(posRegister.id));
    _api->setRegisterCode(optionalText(posRegister.code));
}

QCoro::Task<PosDevice> PosBootstrapRepository::provisionDeviceForRegister(PosRegister posRegister) {
    {
        auto select = selectRegister(posRegister);
        co_await std::move(select);
    }
    const QString code = co_await deviceCode();
    auto request = _api->provisionPosDevice(code, posRegister.code, numericRegisterId(posRegister.id));
    const ApiEnvelope envelope = co_await std::move(request);
    PosDevice device = PosDevice::fromJson(envelope.data);
    if (device.id.isEmpty() && !hasText(device.code)) {
        throw AppException(TableText{screenKey("contextDeviceNotReturned")},
                           AppExceptionType::invalidResponse);
    }
    {
        auto persist = persistDevice(device);
        co_await std::move(persist);
    }
    co_return device;
}

QCoro::Task<> PosBootstrapRepository::persistDevice(PosDevice device) {
    const QString id = device.id.trimmed();
    if (!id.isEmpty()) {
        auto write = _store->setMetadata(deviceIdMetaKey, Json(id));
        co_await std::move(write);
        _api->setDeviceId(Json(id));
    }
    if (hasText(device.code)) {
        const QString code = device.code->trimmed();
        auto write = _store->setMetadata(deviceCodeMetaKey, Json(code));
        co_await std::move(write);
        _api->setDeviceCode(Json(code));
    }
}

QCoro::Task<PosRegister> PosBootstrapRepository::provisionDefaultRegister() {
    co_await applyPersistedContextHeaders();
    const ApiEnvelope envelope = co_await _api->provisionPosRegister();
    PosRegister posRegister = PosRegister::fromJson(envelope.data);
    if (!usable(posRegister)) {
        throw AppException(TableText{screenKey("contextRegisterNotReturned")},
                           AppExceptionType::invalidResponse);
    }
    {
        auto select = selectRegister(posRegister);
        co_await std::move(select);
    }
    co_return posRegister;
}

QCoro::Task<PosRegister> PosBootstrapRepository::provisionDefaultContext() {
    const PosRegister posRegister = co_await provisionDefaultRegister();
    {
        auto link = provisionDeviceForRegister(posRegister);
        co_await std::move(link);
    }
    co_return posRegister;
}

} // namespace tpos
