#include "features/staff/data/employee_remote_repository.h"

#include "core/api/api_path.h"
#include "core/api/api_response_reader.h"
#include "core/api/retry_after.h"
#include "core/errors/app_logger.h"
#include "core/utils/json_read.h"
#include "features/staff/data/pin_hash.h"

#include <QRegularExpression>

namespace tpos {

const Provider<EmployeeRemoteRepository> employeeRemoteRepositoryProvider{
    "employeeRemoteRepository", [](ProviderContainer& container) {
        return std::make_shared<EmployeeRemoteRepository>(
            container.read(apiClientProvider), container.read(employeePinAttemptRepositoryProvider),
            container.read(employeeLocalRepositoryProvider));
    }};

namespace {

const QString staffPath = QStringLiteral("/api/pos/staff");
const QString verifyPinPath = QStringLiteral("/api/pos/staff/verify-pin");

std::optional<std::int64_t> numericId(const QString& id) {
    bool ok = false;
    const qlonglong value = id.trimmed().toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

bool isFourDigits(const QString& pin) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{4}$"));
    return digits.match(pin).hasMatch();
}

// No usable answer: nothing arrived, or the server does not offer PIN verification at all.
bool isNetworkError(const ApiHttpResponse& response) {
    return !response.hasResponse() || (response.status == 404 && response.path == verifyPinPath);
}

Json payload(const ApiHttpResponse& response) {
    const Json& body = response.body;
    if (!body.is_object()) throw AppException(TableText{screenKey("staffServiceBadReply")});
    if (body.contains("success") && body["success"].is_boolean() && !body["success"].get<bool>()) {
        throw AppException(
            JsonRead::text(body, {"message"})
                .value_or(TableText{screenKey("staffServiceFailed")}.in(QStringLiteral("ar"))));
    }
    return body.contains("data") ? body["data"] : body;
}

std::vector<Json> extractList(const Json& value) {
    std::vector<Json> records;
    if (value.is_array()) {
        for (const Json& element : value) {
            if (element.is_object()) records.push_back(element);
        }
        return records;
    }
    if (!value.is_object()) return records;
    for (const char* key : {"data", "items", "staff", "employees"}) {
        if (!value.contains(key)) continue;
        const Json& inner = value[key];
        if (inner.is_array()) return extractList(inner); // an empty list here means no employees
        std::vector<Json> nested = extractList(inner);
        if (!nested.empty()) return nested;
    }
    return records;
}

Json extractMap(const Json& value) {
    if (!value.is_object()) throw AppException(TableText{screenKey("staffServiceNoSavedRecord")});
    for (const char* key : {"staff", "employee", "data"}) {
        if (value.contains(key) && value[key].is_object()) return value[key];
    }
    return value;
}

Json trimmedOrNull(const std::optional<QString>& value) {
    const QString trimmed = value.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? Json(nullptr) : Json(trimmed);
}

Json staffPayload(const Employee& employee) {
    Json body = Json::object();
    body["name"] = employee.name.trimmed();
    body["phone"] = trimmedOrNull(employee.phone);
    body["email"] = trimmedOrNull(employee.email);
    const QString role = employee.role.trimmed();
    body["role_code"] = role.isEmpty() ? QStringLiteral("cashier") : role;
    body["status"] = employee.active ? "active" : "inactive";
    body["can_login"] = employee.active;
    Json codes = Json::array();
    for (const QString& code : employee.permissionCodes())
        codes.push_back(code);
    body["permissions_json"] = codes;
    return body;
}

// The status and the server's error code travel with the message, so a screen can tell a refused
// account password from any other refusal, and a server out of reach (no status) from both.
void throwIfFailed(const ApiHttpResponse& response) {
    if (response.succeeded()) return;
    const AppException mapped = ApiResponseReader::exceptionFrom(response);
    std::optional<int> status;
    if (response.hasResponse()) status = response.status;
    // Without an answer the transport's kind (offline, time-out) says what happened.
    const AppExceptionType type = response.hasResponse() ? AppExceptionType::unknown : mapped.type();
    throw ApiClient::directFailure(response, type, status, mapped.code());
}

} // namespace

EmployeeRemoteRepository::EmployeeRemoteRepository(std::shared_ptr<ApiClient> api,
                                                   std::shared_ptr<EmployeePinAttemptRepository> attempts,
                                                   std::shared_ptr<EmployeeLocalRepository> cache,
                                                   std::shared_ptr<const Clock> clock)
    : _api(std::move(api)), _attempts(std::move(attempts)), _cache(std::move(cache)),
      _clock(clock ? std::move(clock) : std::make_shared<SystemClock>()) {}

QString EmployeeRemoteRepository::wrongPinText() {
    return TableText{screenKey("staffPinWrong")}.in(QStringLiteral("ar"));
}

namespace {
// A wait told with its seconds when they are known, else as "in a while".
TableText waitRow(const char* withSeconds, const char* forAWhile,
                  std::optional<std::chrono::seconds> remaining) {
    if (remaining) return TableText{withSeconds, {{"{seconds}", QString::number(remaining->count())}}};
    return TableText{forAWhile};
}
} // namespace

TableText EmployeeRemoteRepository::lockRow(std::optional<std::chrono::seconds> remaining) {
    return waitRow(screenKey("staffPinLockedFor"), screenKey("staffPinLockedForAWhile"), remaining);
}

QString EmployeeRemoteRepository::lockText(std::optional<std::chrono::seconds> remaining) {
    return lockRow(remaining).in(QStringLiteral("ar"));
}

TableText EmployeeRemoteRepository::terminalPauseRow(std::optional<std::chrono::seconds> remaining) {
    return waitRow(screenKey("staffPinTerminalPausedFor"), screenKey("staffPinTerminalPausedForAWhile"),
                   remaining);
}

QString EmployeeRemoteRepository::terminalPauseText(std::optional<std::chrono::seconds> remaining) {
    return terminalPauseRow(remaining).in(QStringLiteral("ar"));
}

namespace {
// What a pause that holds the employee's PIN entry is told as: the employee's own lock, or the
// terminal's pause for everyone.
TableText pinPauseRow(const EmployeePinAttemptRepository::Refusal& refusal) {
    return refusal.terminalWide ? EmployeeRemoteRepository::terminalPauseRow(refusal.remaining)
                                : EmployeeRemoteRepository::lockRow(refusal.remaining);
}
} // namespace

QCoro::Task<std::vector<Employee>> EmployeeRemoteRepository::all() {
    const ApiHttpResponse response = co_await _api->send(QByteArrayLiteral("GET"), staffPath);
    throwIfFailed(response);
    std::vector<Employee> employees;
    for (const Json& record : extractList(payload(response))) {
        Employee employee = Employee::fromJson(record);
        if (!employee.id.isEmpty() && !employee.name.trimmed().isEmpty())
            employees.push_back(std::move(employee));
    }
    co_return employees;
}

QCoro::Task<Employee> EmployeeRemoteRepository::save(Employee employee, QString accountPassword) {
    const auto id = numericId(employee.id);
    if (id) {
        Employee saved = co_await saveExisting(std::move(employee), *id, accountPassword);
        co_return saved;
    }
    Employee created = co_await saveNew(std::move(employee), accountPassword);
    co_return created;
}

QCoro::Task<Employee> EmployeeRemoteRepository::saveNew(Employee employee, QString accountPassword) {
    const QString pin = employee.pinHash.value_or(QString()).trimmed();
    if (accountPassword.trimmed().isEmpty())
        throw AppException(TableText{screenKey("staffServicePasswordToAdd")});
    if (!isFourDigits(pin)) throw AppException(TableText{screenKey("staffServiceNewPinDigits")});
    if (employee.phone.value_or(QString()).trimmed().isEmpty()) {
        throw AppException(TableText{screenKey("staffServicePhoneToAdd")});
    }
    Json body = staffPayload(employee);
    body["pin"] = pin;
    body["account_password"] = accountPassword;
    const ApiHttpResponse response = co_await _api->send(QByteArrayLiteral("POST"), staffPath, body);
    throwIfFailed(response);
    const Employee saved = Employee::fromJson(extractMap(payload(response)));
    const QString hash = co_await PinHash::bcryptAsync(pin);
    co_return saved.copyWith(hash);
}

QCoro::Task<Employee> EmployeeRemoteRepository::saveExisting(Employee employee, std::int64_t id,
                                                             QString accountPassword) {
    const QString memberPath = staffPath + QLatin1Char('/') + ApiPath::segment(QString::number(id));
    Json body = staffPayload(employee);
    body["account_password"] = accountPassword.trimmed();
    const ApiHttpResponse response = co_await _api->send(QByteArrayLiteral("PUT"), memberPath, body);
    throwIfFailed(response);
    Employee saved = Employee::fromJson(extractMap(payload(response)));

    const QString pinField = employee.pinHash.value_or(QString()).trimmed();
    if (!pinField.isEmpty() && !Employee::isHashedPin(pinField)) {
        // The other changes are already saved; only the new PIN is refused below.
        if (accountPassword.trimmed().isEmpty())
            throw AppException(TableText{screenKey("staffServicePasswordToResetPin")});
        if (!isFourDigits(pinField)) throw AppException(TableText{screenKey("staffServicePinDigits")});
        Json reset = Json::object();
        reset["pin"] = pinField;
        reset["account_password"] = accountPassword.trimmed();
        const ApiHttpResponse resetResponse =
            co_await _api->send(QByteArrayLiteral("POST"), memberPath + QStringLiteral("/reset-pin"), reset);
        throwIfFailed(resetResponse);
        payload(resetResponse);
        const QString hash = co_await PinHash::bcryptAsync(pinField);
        saved = saved.copyWith(hash);
        co_await _attempts->clearEmployee(employee.id);
    } else if (!saved.hasHashedPin() && employee.hasHashedPin()) {
        saved = saved.copyWith(employee.pinHash);
    }
    co_return saved;
}

QCoro::Task<> EmployeeRemoteRepository::remove(QString id, QString accountPassword) {
    const auto numeric = numericId(id);
    if (!numeric) throw AppException(TableText{screenKey("staffServiceRecordUnknown")});
    if (accountPassword.trimmed().isEmpty())
        throw AppException(TableText{screenKey("staffServicePasswordToDelete")},
                           AppExceptionType::validation);
    // The server checks the management account's password as it does for every change of staff.
    Json body = Json::object();
    body["account_password"] = accountPassword.trimmed();
    const ApiHttpResponse response =
        co_await _api->send(QByteArrayLiteral("DELETE"),
                            staffPath + QLatin1Char('/') + ApiPath::segment(QString::number(*numeric)), body);
    throwIfFailed(response);
    payload(response);
    co_await _attempts->clearEmployee(id);
}

QCoro::Task<> EmployeeRemoteRepository::requireLiveServerConnection() {
    const ApiHttpResponse response = co_await _api->send(QByteArrayLiteral("GET"), staffPath);
    if (response.succeeded()) co_return;
    if (isNetworkError(response)) {
        throw AppException(TableText{screenKey("staffServiceAddNeedsServer")}, AppExceptionType::offline);
    }
    throw ApiClient::directFailure(response, AppExceptionType::validation, response.status);
}

QCoro::Task<Employee> EmployeeRemoteRepository::verifyPin(Employee employee, QString pin) {
    const auto id = numericId(employee.id);
    if (!id) throw EmployeePinVerificationException(TableText{screenKey("staffServiceEmployeeUnknown")});
    // The check takes its place in the count before it runs: PINs entered while another is being
    // checked are counted behind it, and refused once the count would reach the lock.
    auto turn = _attempts->beginAttempt(employee.id);
    const std::optional<EmployeePinAttemptRepository::Refusal> refused = co_await std::move(turn);
    if (refused) throw EmployeePinVerificationException(pinPauseRow(*refused));

    PinCheck check;
    std::exception_ptr broken;
    try {
        auto checking = checkPin(employee, std::move(pin), *id);
        check = co_await std::move(checking);
    } catch (...) {
        broken = std::current_exception();
    }
    if (broken) {
        // Nothing judged the PIN: its place is given back.
        co_await _attempts->attemptAbandoned(employee.id);
        std::rethrow_exception(broken);
    }
    switch (check.verdict) {
    case PinCheck::Verdict::right:
        // Only this employee's failures: another's stay counted.
        co_await _attempts->attemptPassed(employee.id);
        co_return check.employee;
    case PinCheck::Verdict::wrong: {
        // The pause that this failure starts is shown at once rather than at the next try.
        const auto pause = co_await _attempts->attemptFailed(employee.id);
        if (pause) throw EmployeePinVerificationException(pinPauseRow(*pause));
        throw EmployeePinVerificationException(check.wrongText);
    }
    case PinCheck::Verdict::throttled: {
        // The server's lock is no wrong PIN: nothing is counted, and the wait shown is the server's,
        // or a pause of this terminal's that ends later.
        const EmployeePinAttemptRepository::Refusal wait =
            co_await _attempts->attemptHeldByServer(employee.id, check.serverWait);
        throw EmployeePinVerificationException(pinPauseRow(wait));
    }
    case PinCheck::Verdict::undecided: break;
    }
    co_await _attempts->attemptAbandoned(employee.id);
    throw EmployeePinVerificationException(check.serverMessage);
}

QCoro::Task<EmployeeRemoteRepository::PinCheck>
EmployeeRemoteRepository::checkPin(Employee employee, QString pin, std::int64_t id) {
    Json body = Json::object();
    body["staff_id"] = id;
    body["pin"] = pin;
    const ApiHttpResponse response = co_await _api->send(QByteArrayLiteral("POST"), verifyPinPath, body);
    PinCheck check;
    if (response.succeeded()) {
        const Employee verified = Employee::fromJson(extractMap(payload(response)));
        // The hash of the PIN just accepted replaces the cached one, so a PIN changed elsewhere
        // stops working offline after the first online sign-in with the new one.
        const QString hash = co_await PinHash::bcryptAsync(pin);
        const std::optional<Employee> cached = co_await _cache->find(employee.id);
        co_await _cache->save((cached ? *cached : employee).copyWith(hash));
        check.verdict = PinCheck::Verdict::right;
        check.employee = verified.copyWith(hash);
        co_return check;
    }
    if (isNetworkError(response)) {
        auto offline = checkOffline(std::move(employee), std::move(pin));
        check = co_await std::move(offline);
        co_return check;
    }
    if (response.status == 429) {
        check.verdict = PinCheck::Verdict::throttled;
        check.serverWait = RetryAfter::wait(response.header(QByteArrayLiteral("Retry-After")), _clock->now());
    } else if (response.status == 422) {
        check.verdict = PinCheck::Verdict::wrong;
        check.wrongText = TableText{screenKey("staffPinWrong")};
    } else {
        check.verdict = PinCheck::Verdict::undecided;
        check.serverMessage = ApiClient::errorMessageFrom(response);
    }
    co_return check;
}

QCoro::Task<EmployeeRemoteRepository::PinCheck> EmployeeRemoteRepository::checkOffline(Employee employee,
                                                                                       QString pin) {
    // The cache may hold a newer hash than the record on screen.
    const std::optional<Employee> cached = co_await _cache->find(employee.id);
    const Employee basis = cached ? *cached : employee;
    const bool hasHash = basis.hasHashedPin();
    // (co_await stays out of && and ?: : GCC 12 mis-handles temporaries there.)
    bool accepted = false;
    if (hasHash) accepted = co_await PinHash::verifyAsync(pin, *basis.pinHash);
    PinCheck check;
    if (accepted) {
        check.verdict = PinCheck::Verdict::right;
        check.employee = basis;
        co_return check;
    }
    AppLogger::log(QStringLiteral("employee.pin_verify.offline_failed staff_id=") + employee.id +
                   QStringLiteral(" cached_hash=") +
                   (hasHash ? QStringLiteral("true") : QStringLiteral("false")));
    check.verdict = PinCheck::Verdict::wrong;
    check.wrongText = TableText{hasHash ? screenKey("staffPinWrong") : screenKey("staffPinNeedsSync")};
    co_return check;
}

} // namespace tpos
