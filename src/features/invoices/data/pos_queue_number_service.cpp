#include "features/invoices/data/pos_queue_number_service.h"

#include "core/errors/app_exception.h"
#include "core/localization/translation_table.h"
#include "core/utils/json_read.h"

#include <QDateTime>
#include <algorithm>

namespace tpos {

namespace {

const QString kLastDatePrefix = QStringLiteral("pos_queue_last_business_date:");
const QString kSequencePrefix = QStringLiteral("pos_queue_sequence:");

// A refusal of a number: its code, and its wording from the table's queue numbers block.
[[noreturn]] void fail(const char* code, const char* textKey) {
    throw AppException(TableText{textKey}, AppExceptionType::validation, std::nullopt,
                       QString::fromLatin1(code));
}

std::optional<std::int64_t> settingInteger(const Json* value) {
    if (!value) return std::nullopt;
    return JsonRead::asRoundedInteger(*value, JsonRead::Rounding::truncate, false);
}

struct QueueSettings {
    std::optional<std::int64_t> ticketSlot;
    std::optional<QString> businessDate;
    std::int64_t sequenceSeed = 0;
    std::optional<int> offsetMinutes;
};

// The settings count only when they were issued to this very device.
QueueSettings readSettings(const std::optional<Json>& context, std::int64_t deviceId) {
    QueueSettings settings;
    if (!context || !context->is_object()) return settings;
    const auto offline = context->find("offline_settings");
    if (offline == context->end() || !offline->is_object()) return settings;
    const Json& raw = *offline;
    if (settingInteger(JsonRead::firstNonNull(raw, {"queue_device_id"})) != deviceId) return settings;
    settings.ticketSlot = settingInteger(JsonRead::firstNonNull(raw, {"queue_ticket_slot"}));
    const auto offset = settingInteger(
        JsonRead::firstNonNull(raw, {"queue_timezone_offset_minutes", "business_timezone_offset_minutes",
                                     "timezone_offset_minutes"}));
    if (offset) {
        settings.offsetMinutes = static_cast<int>(std::clamp<std::int64_t>(
            *offset, -PosQueueNumberService::maxOffsetMinutes, PosQueueNumberService::maxOffsetMinutes));
    }
    if (const Json* date = JsonRead::firstNonNull(raw, {"queue_business_date"})) {
        settings.businessDate = JsonRead::asRawText(*date);
    }
    settings.sequenceSeed = std::clamp<std::int64_t>(
        settingInteger(JsonRead::firstNonNull(raw, {"queue_sequence_seed"})).value_or(0), 0,
        PosQueueNumberService::maxSequence);
    return settings;
}

// The business day's calendar date: UTC shifted by the business offset, else the device's local
// wall-clock date.
QDate businessDate(UtcTime now, const std::optional<int>& offsetMinutes, const QTimeZone& localZone) {
    if (offsetMinutes) return now.addSeconds(std::int64_t{*offsetMinutes} * 60).toQDateTime().date();
    return now.toQDateTime().toTimeZone(localZone).date();
}

QString padded(std::int64_t value, int width) {
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// The next number of the device's business day, read and checked but not taken.
struct NextNumber {
    QueueSettings settings;
    QDate date;
    QString today;
    QString sequenceKey;
    std::int64_t sequence = 0;
};

QCoro::Task<NextNumber> nextNumber(std::shared_ptr<OfflineStore> store, std::shared_ptr<const Clock> clock,
                                   QTimeZone localZone, std::int64_t deviceId) {
    const QString device = QString::number(deviceId);
    // Awaited into a variable of its own: GCC 12 mishandles temporaries of a co_await inside call arguments.
    const std::optional<Json> context =
        co_await store->get(QStringLiteral("bootstrap"), QStringLiteral("active"));
    const QueueSettings settings = readSettings(context, deviceId);
    if (!settings.ticketSlot || *settings.ticketSlot < 1 || *settings.ticketSlot > 9) {
        fail("pos_ticket_slot_required", screenKey("queueNumberSlotRequired"));
    }

    const QDate date = businessDate(clock->now(), settings.offsetMinutes, localZone);
    const QString today = date.toString(QStringLiteral("yyyy-MM-dd"));
    const std::int64_t base = settings.businessDate == today ? settings.sequenceSeed : 0;

    const Json lastDate = co_await store->getMetadata(kLastDatePrefix + device);
    if (lastDate.is_string() && !lastDate.get<std::string>().empty() && today < lastDate.get<QString>()) {
        fail("pos_device_clock_moved_backwards", screenKey("queueNumberClockBehind"));
    }

    const QString sequenceKey = kSequencePrefix + device + QLatin1Char(':') + today;
    const Json storedValue = co_await store->getMetadata(sequenceKey);
    const std::int64_t stored =
        JsonRead::asRoundedInteger(storedValue, JsonRead::Rounding::truncate, false).value_or(0);
    const std::int64_t sequence = std::max(base, stored) + 1;
    if (sequence > PosQueueNumberService::maxSequence) {
        fail("pos_queue_daily_limit_reached", screenKey("queueNumberDailyLimit"));
    }
    co_return NextNumber{settings, date, today, sequenceKey, sequence};
}

QCoro::Task<PosQueueNumberAllocation> allocateInTurn(std::shared_ptr<OfflineStore> store,
                                                     std::shared_ptr<const Clock> clock, QTimeZone localZone,
                                                     std::int64_t deviceId) {
    const QString device = QString::number(deviceId);
    auto reading = nextNumber(store, clock, localZone, deviceId);
    const NextNumber next = co_await std::move(reading);
    const QueueSettings& settings = next.settings;
    const QDate& date = next.date;
    const QString& today = next.today;
    const std::int64_t sequence = next.sequence;

    co_await store->setMetadata(next.sequenceKey, Json(sequence));
    co_await store->setMetadata(kLastDatePrefix + device, Json(today));
    // The number may be printed (a held order's ticket) before any sale is committed: make it
    // durable now, so a crash cannot hand it out again.
    co_await store->flush();

    PosQueueNumberAllocation allocation;
    allocation.queueNumber = padded(date.year() % 100, 2) + padded(date.dayOfYear(), 3) +
                             QStringLiteral("-T") + padded(*settings.ticketSlot, 3) + QLatin1Char('-') +
                             padded(sequence, 5);
    allocation.businessDate = today;
    allocation.sequence = static_cast<int>(sequence);
    co_return allocation;
}

} // namespace

PosQueueNumberService::PosQueueNumberService(std::shared_ptr<OfflineStore> store,
                                             std::shared_ptr<const Clock> clock, QTimeZone localZone)
    : _store(std::move(store)), _clock(std::move(clock)), _localZone(std::move(localZone)) {}

SerialChain& PosQueueNumberService::chain() {
    static SerialChain chain;
    return chain;
}

namespace {

std::int64_t deviceIdentity(const QString& deviceId) {
    bool ok = false;
    const std::int64_t id = deviceId.trimmed().toLongLong(&ok);
    if (!ok || id < 1) {
        fail("pos_device_identity_required", screenKey("queueNumberDeviceRequired"));
    }
    return id;
}

} // namespace

QCoro::Task<PosQueueNumberAllocation> PosQueueNumberService::allocate(QString deviceId) {
    // Refused at once, without waiting for earlier allocations.
    const std::int64_t id = deviceIdentity(deviceId);
    // Named, not a temporary inside the co_await: GCC 12 destroys a capturing lambda temporary of a
    // co_await expression twice.
    auto operation = [store = _store, clock = _clock, zone = _localZone, id]() {
        return allocateInTurn(store, clock, zone, id);
    };
    auto turn = chain().run(std::move(operation));
    co_return co_await std::move(turn);
}

QCoro::Task<> PosQueueNumberService::checkReady(QString deviceId) {
    const std::int64_t id = deviceIdentity(deviceId);
    auto reading = nextNumber(_store, _clock, _localZone, id);
    co_await std::move(reading);
}

const Provider<PosQueueNumberService> posQueueNumberServiceProvider{
    "posQueueNumberService", [](ProviderContainer& container) {
        return std::make_shared<PosQueueNumberService>(container.read(offlineStoreProvider));
    }};

} // namespace tpos
