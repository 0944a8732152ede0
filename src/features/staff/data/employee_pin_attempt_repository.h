#pragma once

#include "core/offline/offline_store.h"
#include "core/utils/clock.h"
#include "core/utils/provider_container.h"
#include "core/utils/serial_chain.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tpos {

// Wrong PINs typed on this terminal, kept in the offline store so that a restart does not reset
// them: four digits could otherwise be guessed offline in minutes.
//
// Counted per employee: after five failures in a row for one employee, every further failure for
// that employee locks their PIN for a pause that doubles (30 s, 60 s, ... up to an hour), as the
// back-office locks it. A correct PIN clears only that employee's own failures, so one's own PIN
// between guesses at another's gains nothing.
//
// Counted for the terminal too, so that spreading the guesses over employees gains nothing either:
// once the wrong PINs of the last hour that no correct PIN has cleared add up to ten over all
// employees, that one and every further one pause PIN entry on this terminal for everyone, 30 s
// doubling as above. Only recent failures count, each by the time it was typed, so an old day's
// mistakes never add up to a pause. Nine wrong PINs an hour is what guessing spread over employees
// can keep up without ever being paused, so the hour, more than the pause, is what bounds it. This
// pause is the terminal's alone (the back-office knows nothing of it) and is told in its own words.
// Counts stored by earlier versions carry no times: they stay the employees' own and count for
// nothing here.
//
// A pause, and a failure's age, are lengths of time, not hours on the wall clock: while the program
// runs they are measured on a clock that never goes back, so setting the system clock neither
// lengthens a pause nor brings old failures back into the hour. After a restart the wall clock is
// all there is: a pause never lasts longer than its own length, and a failure stored with a time
// ahead of the clock (it was set back) counts for nothing.
//
// A PIN check takes its place in the count before it runs (`beginAttempt`), counted as a failure
// until it is proved right: PINs entered at the same time are counted one after another, so no
// more of them are checked than the count allows, and a check cut short by a stop still counts.
//
// The back-office keeps a lock of its own. Its refusal to check a PIN for now (429) judged nothing
// and is not counted; the PIN entry then waits on this terminal for the time the server names, so
// that the wait shown is the one kept.
class EmployeePinAttemptRepository {
public:
    static constexpr const char* metadataKey = "employee_pin_attempt_state";
    static constexpr int failuresBeforeLock = 5;
    static constexpr int terminalFailuresBeforeLock = 10;
    // How long a wrong PIN counts towards the terminal's pause.
    static constexpr std::chrono::seconds terminalWindow{3600};
    static constexpr std::chrono::seconds firstPause{30};
    static constexpr std::chrono::seconds longestPause{3600};

    // The store account's password where this terminal checks it itself (offline): its wrong guesses
    // are counted and paused the same way, apart from the PINs', under one key for the terminal.
    static constexpr const char* accountPasswordMetadataKey = "account_password_attempt_state";
    static inline const QString accountPasswordKey = QStringLiteral("account");

    // `metadataKey` names the state's record: the PINs' unless given.
    EmployeePinAttemptRepository(std::shared_ptr<OfflineStore> store, std::shared_ptr<const Clock> clock,
                                 QString stateKey = QString::fromLatin1(metadataKey));

    // Forgets every failure and every pause.
    QCoro::Task<> clear();
    // Forgets this employee's failures and pause (after their verified PIN, a PIN reset or their
    // deletion); the terminal's pause, if one runs, runs on.
    QCoro::Task<> clearEmployee(QString employeeId);
    // Why a PIN check may not run now: a pause that runs (with the time left), or checks already
    // running that fill the count up to a lock (no time known until they end). When the employee's
    // own lock and the terminal's pause both hold, it is the one that ends last (the employee's when
    // they end together).
    struct Refusal {
        std::optional<std::chrono::seconds> remaining;
        bool terminalWide = false; // the terminal's pause for everyone, not the employee's own lock
    };
    // Takes the check's place in the count, as a failure, and returns none; or refuses it and
    // counts nothing. Every begun check ends with exactly one of the three calls below.
    QCoro::Task<std::optional<Refusal>> beginAttempt(QString employeeId);
    // The PIN was right: the employee's failures and pause go (as `clearEmployee`).
    QCoro::Task<> attemptPassed(QString employeeId);
    // The PIN was wrong: the failure counted at its beginning stands. When it starts a pause (the
    // employee's, the terminal's or both), returns what now holds the employee's PIN entry.
    QCoro::Task<std::optional<Refusal>> attemptFailed(QString employeeId);
    // The check could not judge the PIN (the server failed otherwise): its place is given back.
    QCoro::Task<> attemptAbandoned(QString employeeId);
    // The server keeps its own lock on the employee's PIN (another till's wrong PINs, a rule of its
    // own) and judged nothing: the check's place is given back, as for an abandoned one, and the
    // employee's PIN entry waits here as long as the server asks (`serverWait`), or for the first
    // pause when it names no time, so that the wait shown is the one kept. Returns what holds the
    // employee's PIN entry then: that wait, or a pause of this terminal's that ends later.
    QCoro::Task<Refusal> attemptHeldByServer(QString employeeId,
                                             std::optional<std::chrono::seconds> serverWait);

private:
    struct Pause {
        QString since; // the wall time it began, as stored: tells one pause from the next
        std::int64_t seconds = 0;
    };
    // A wrong PIN as the terminal's count keeps it (a check still running included).
    struct Failure {
        QString employeeId;
        QString at; // the wall time it was counted, as stored
        // Where it lies on the steady clock; none when that is not known (a time ahead of the clock).
        std::optional<std::int64_t> steadyAt;
    };
    struct State {
        std::map<QString, std::int64_t> failures; // by employee id, only those above 0
        std::map<QString, Pause> pauses;          // by employee id; the terminal's under terminalKey
        std::vector<Failure> recent;              // in the order counted, none older than the window
    };
    static inline const QString terminalKey = QStringLiteral("*");

    QCoro::Task<State> read();
    QCoro::Task<> write(State state);
    QCoro::Task<std::optional<Refusal>> begin(QString employeeId);
    // A failure of a begun check, counted at its beginning: starts a pause once the count reaches one.
    QCoro::Task<std::optional<Refusal>> failed(QString employeeId);
    QCoro::Task<> abandoned(QString employeeId);
    QCoro::Task<Refusal> heldByServer(QString employeeId, std::chrono::seconds wait);
    // Gives back the place of a check that judged nothing: one failure of the employee's.
    static void giveBack(State& state, const QString& employeeId);
    QCoro::Task<> clearOne(QString employeeId);
    void endPending(const QString& employeeId);
    // Checks begun and not yet ended in this process, over all employees.
    int pendingCount() const;
    Pause startPause(std::int64_t excessFailures);
    // Puts `pause` under `key` unless the one there ends later.
    void keepLonger(State& state, const QString& key, const Pause& pause);
    // Seconds left of a pause, 0 when it is over; anchors it to the steady clock on first sight.
    std::int64_t secondsLeft(const QString& key, const Pause& pause);
    // The pause that holds the employee's PIN entry, if one runs: the employee's or the terminal's,
    // whichever ends last.
    std::optional<Refusal> holding(const State& state, const QString& employeeId);
    // Places stored failures on the steady clock: as this process last saw them when the stored
    // list is still the one it saw, else by the wall clock.
    void placeRecent(std::vector<Failure>& recent);
    // The failures within the window, checks still running included.
    std::int64_t recentCount(const State& state) const;

    std::shared_ptr<OfflineStore> _store;
    std::shared_ptr<const Clock> _clock;
    QString _stateKey;
    // Where each pause seen by this process began on the steady clock, by key and start.
    std::map<QString, std::pair<QString, std::int64_t>> _anchors;
    // The terminal's recent failures as this process last read or wrote them, placed on the steady
    // clock.
    std::vector<Failure> _recentSeen;
    // Checks begun and not yet ended in this process, by employee id; each is in the stored count.
    std::map<QString, int> _pending;
    // Every change of the stored state runs here, one after another, so none reads a state that
    // another is about to replace.
    SerialChain _changes;
};

extern const Provider<EmployeePinAttemptRepository> employeePinAttemptRepositoryProvider;

} // namespace tpos
