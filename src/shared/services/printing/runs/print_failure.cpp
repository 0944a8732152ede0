#include "shared/services/printing/runs/print_failure.h"

#include "core/errors/app_exception.h"
#include "core/localization/translation_table.h"
#include "core/utils/lan_address.h"
#include "shared/services/printing/transport/raw_printer_channel.h"

#include <QRegularExpression>

namespace tpos {

namespace {

constexpr const char* kPrintFailureCodes[] = {
    PrintFailure::cutOff,
    PrintFailure::noPrinter,
    PrintFailure::addressInvalid,
    PrintFailure::hostMissing,
    PrintFailure::portInvalid,
    PrintFailure::connectionUnsupported,
    LanAddress::notDecimal,
    LanAddress::notFourNumbers,
    LanAddress::octetOutOfRange,
    LanAddress::nameInvalid,
    LanAddress::nameTooLong,
    PrintFailure::connectTimedOut,
    PrintFailure::refused,
    PrintFailure::unreachable,
    PrintFailure::closed,
    PrintFailure::connectionFailed,
    PrintFailure::tookNothing,
    PrintFailure::stoppedTaking,
    PrintFailure::noAnswer,
    PrintFailure::hostProgramMissing,
    PrintFailure::hostProgramFailed,
    PrintFailure::other,
};

constexpr const char* kFailureKey = "print_failure";
constexpr int kMaxValueLength = 300;

// The texts the print path stored before it stored codes, and the code each stands for. With
// `valueName`, the text is a beginning and what follows is that value; with `kept`, the whole text is
// the value (the system's words).
struct StoredText {
    const char* text;
    const char* code;
    const char* valueName = nullptr;
    bool kept = false;
};

constexpr StoredText kStoredTexts[] = {
    {"Printer is not configured for this job.", PrintFailure::noPrinter},
    {"Printer connection URI is invalid.", PrintFailure::addressInvalid},
    {"TCP printer host is missing.", PrintFailure::hostMissing},
    {"TCP printer port is invalid.", PrintFailure::portInvalid},
    {"Unsupported printer scheme: ", PrintFailure::connectionUnsupported, "scheme"},
    {"Connecting to the printer timed out.", PrintFailure::connectTimedOut},
    {"Connection timed out", PrintFailure::connectTimedOut},
    {"Sending to the printer timed out.", PrintFailure::stoppedTaking},
    {"Socket operation timed out", PrintFailure::stoppedTaking},
    {"Network operation timed out", PrintFailure::stoppedTaking},
    {"The printer took none of the job.", PrintFailure::tookNothing},
    {"The printer stopped taking the job before its end.", PrintFailure::stoppedTaking},
    {"Connection refused", PrintFailure::refused},
    {"Host unreachable", PrintFailure::unreachable},
    {"Network unreachable", PrintFailure::unreachable},
    {"Host not found", PrintFailure::unreachable},
    {"The remote host closed the connection", PrintFailure::closed},
    {"The printer did not answer in time.", PrintFailure::noAnswer},
    {"The host program's printer channel is not available", PrintFailure::hostProgramMissing, ""},
};

// The refusals of an address that names no machine, stored in the table's words of either language.
constexpr struct {
    const char* code;
    const char* key;
} kStoredRefusals[] = {
    {LanAddress::notDecimal, screenKey("lanAddressNotDecimal")},
    {LanAddress::notFourNumbers, screenKey("lanAddressNotFourNumbers")},
    {LanAddress::octetOutOfRange, screenKey("lanAddressOctetOutOfRange")},
    {LanAddress::nameInvalid, screenKey("lanAddressNameInvalid")},
    {LanAddress::nameTooLong, screenKey("lanAddressNameTooLong")},
};

// At most kMaxValueLength characters, never ending on the first half of a pair.
QString cutToStoredLength(QString text) {
    if (text.size() <= kMaxValueLength) return text;
    const bool splitsPair = text.at(kMaxValueLength - 1).isHighSurrogate();
    text.truncate(splitsPair ? kMaxValueLength - 1 : kMaxValueLength);
    return text;
}

// The values as a failure keeps them, whoever wrote them (older code, a hand, the system): each a
// text of at most kMaxValueLength characters, one that is not a text as its JSON.
Json storedValues(const Json& values) {
    Json kept = Json::object();
    if (!values.is_object()) return kept;
    for (const auto& [name, value] : values.items()) {
        if (value.is_null()) continue;
        kept[name] =
            cutToStoredLength(value.is_string() ? toQString(value.get<std::string>()) : jsonText(value));
    }
    return kept;
}

PrintFailure withDetail(const char* code, const QString& detail) {
    PrintFailure failure{QString::fromLatin1(code)};
    failure.values["detail"] = PrintFailure::safeText(detail);
    return failure;
}

bool isCode(const QString& text) {
    for (const char* code : kPrintFailureCodes)
        if (text == QLatin1String(code)) return true;
    return false;
}

// A text stored before codes, as its code; `other` with the text when no row knows it.
PrintFailure failureOfStoredText(const QString& text) {
    for (const StoredText& stored : kStoredTexts) {
        const QString known = QString::fromUtf8(stored.text);
        if (!stored.valueName) {
            if (text == known) return PrintFailure{QString::fromLatin1(stored.code)};
            continue;
        }
        if (!text.startsWith(known)) continue;
        PrintFailure failure{QString::fromLatin1(stored.code)};
        if (*stored.valueName) failure.values[stored.valueName] = text.mid(known.size()).trimmed();
        return failure;
    }
    for (const auto& refusal : kStoredRefusals) {
        for (const char* language : {"ar", "en"})
            if (text == TranslationTable::screenText(refusal.key, QString::fromLatin1(language)))
                return PrintFailure{QString::fromLatin1(refusal.code)};
    }
    return withDetail(PrintFailure::other, text);
}

} // namespace

QString PrintFailure::safeText(const QString& text) {
    static const QRegularExpression prefix(QStringLiteral("^[A-Za-z]+Exception:\\s*"));
    QString cleaned = text;
    cleaned.remove(prefix);
    return cutToStoredLength(std::move(cleaned));
}

std::span<const char* const> PrintFailure::codes() {
    return kPrintFailureCodes;
}

PrintFailure PrintFailure::of(const std::exception& error) {
    if (const auto* app = dynamic_cast<const AppException*>(&error)) {
        const Json carried = app->details() && app->details()->is_object()
                                 ? app->details()->value(kFailureKey, Json())
                                 : Json();
        if (carried.is_object() && carried.value("code", Json()).is_string()) {
            const QString code = toQString(carried["code"].get<std::string>());
            if (isCode(code)) {
                PrintFailure failure{code};
                const Json values = carried.value("values", Json::object());
                if (values.is_object()) failure.values = values;
                return failure;
            }
        }
        if (app->code() && isCode(*app->code())) return PrintFailure{*app->code()};
        return withDetail(other, app->message());
    }
    if (dynamic_cast<const RawPrinterChannelMissingError*>(&error)) return PrintFailure{hostProgramMissing};
    if (const auto* channel = dynamic_cast<const RawPrinterChannelError*>(&error))
        return withDetail(hostProgramFailed, channel->message());
    return withDetail(other, QString::fromUtf8(error.what()));
}

Json PrintFailure::details() const {
    Json carried = Json::object();
    carried["code"] = code;
    carried["values"] = values;
    Json details = Json::object();
    details[kFailureKey] = std::move(carried);
    return details;
}

std::optional<PrintFailure> PrintFailure::ofJob(const LocalPrintJob& job) {
    const QString stored = job.lastError.value_or(QString()).trimmed();
    if (stored.isEmpty()) return std::nullopt;
    PrintFailure failure =
        isCode(stored) ? PrintFailure{stored, job.lastErrorValues} : failureOfStoredText(stored);
    // Cut as the write cuts them: a record of older code, or one written by hand, may hold more.
    failure.values = storedValues(failure.values);
    return failure;
}

void PrintFailure::storeIn(LocalPrintJob& job) const {
    job.lastError = code;
    const Json kept = storedValues(values);
    job.lastErrorValues = kept.empty() ? Json() : kept;
}

void PrintFailure::clearFrom(LocalPrintJob& job) {
    job.lastError.reset();
    job.lastErrorValues = Json();
}

} // namespace tpos
