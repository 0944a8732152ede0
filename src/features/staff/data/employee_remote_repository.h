#pragma once

#include "core/api/api_client.h"
#include "core/errors/app_exception.h"
#include "core/utils/clock.h"
#include "core/utils/provider_container.h"
#include "features/staff/data/employee_local_repository.h"
#include "features/staff/data/employee_pin_attempt_repository.h"
#include "features/staff/models/employee.h"

#include <chrono>
#include <memory>
#include <vector>

namespace tpos {

// A failed PIN check; its message is what the PIN sheet shows.
class EmployeePinVerificationException : public AppException {
public:
    explicit EmployeePinVerificationException(QString message) : AppException(std::move(message)) {}
    explicit EmployeePinVerificationException(TableText text) : AppException(std::move(text)) {}
};

// The store's staff on the back-office server, and PIN verification online with an offline
// fallback on the cached hash. Requests go through the client's HTTP layer directly (headers,
// token and traces apply); this repository reads replies and maps failures itself.
class EmployeeRemoteRepository {
public:
    // `clock` reads a server's wait given as a date (Retry-After); the system's unless given.
    EmployeeRemoteRepository(std::shared_ptr<ApiClient> api,
                             std::shared_ptr<EmployeePinAttemptRepository> attempts,
                             std::shared_ptr<EmployeeLocalRepository> cache,
                             std::shared_ptr<const Clock> clock = nullptr);

    QCoro::Task<std::vector<Employee>> all();
    // The employee's PIN field holds its stored hash or a newly typed PIN; the account password
    // of the management account confirms every change.
    QCoro::Task<Employee> save(Employee employee, QString accountPassword);
    // Deleting needs the management account's password too; the server checks it.
    QCoro::Task<> remove(QString id, QString accountPassword);
    QCoro::Task<> requireLiveServerConnection();
    QCoro::Task<Employee> verifyPin(Employee employee, QString pin);

    static QString wrongPinText();
    // The refusal while the employee's own PIN is locked, with the seconds left when known; lockText
    // is its Arabic.
    static TableText lockRow(std::optional<std::chrono::seconds> remaining);
    static QString lockText(std::optional<std::chrono::seconds> remaining);
    // The refusal while PIN entry on this terminal is paused for everyone, in its own words;
    // terminalPauseText is its Arabic.
    static TableText terminalPauseRow(std::optional<std::chrono::seconds> remaining);
    static QString terminalPauseText(std::optional<std::chrono::seconds> remaining);

private:
    QCoro::Task<Employee> saveNew(Employee employee, QString accountPassword);
    QCoro::Task<Employee> saveExisting(Employee employee, std::int64_t id, QString accountPassword);
    // What one check of a PIN found.
    struct PinCheck {
        enum class Verdict {
            right,     // `employee` is the verified employee
            wrong,     // `wrongText` says why
            throttled, // the server keeps its own lock; `serverWait` is its time, when it gives one
            undecided, // the server failed otherwise; `serverMessage` is its word
        };
        Verdict verdict = Verdict::undecided;
        Employee employee;
        TableText wrongText;
        QString serverMessage;
        std::optional<std::chrono::seconds> serverWait;
    };
    // Asks the server, or checks the cached hash when the server cannot be asked.
    QCoro::Task<PinCheck> checkPin(Employee employee, QString pin, std::int64_t id);
    QCoro::Task<PinCheck> checkOffline(Employee employee, QString pin);

    std::shared_ptr<ApiClient> _api;
    std::shared_ptr<EmployeePinAttemptRepository> _attempts;
    std::shared_ptr<EmployeeLocalRepository> _cache;
    std::shared_ptr<const Clock> _clock;
};

extern const Provider<EmployeeRemoteRepository> employeeRemoteRepositoryProvider;

} // namespace tpos
