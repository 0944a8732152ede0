#include "features/staff/data/employee_pin_attempt_repository.h"

#include "core/utils/json_read.h"

#include <algorithm>

namespace tpos {

const Provider<EmployeePinAttemptRepository> employeePinAttemptRepositoryProvider{
    "employeePinAttemptRepository", [](ProviderContainer& container) {
        return std::make_shared<EmployeePinAttemptRepository>(container.read(offlineStoreProvider),
                                                              std::make_shared<SystemClock>());
    }};

EmployeePinAttemptRepository::EmployeePinAttemptRepository(std::shared_ptr<OfflineStore> store,
                                                           std::shared_ptr<const Clock> clock,
                                                           QString stateKey)
    : _store(std::move(store)), _clock(std::move(clock)), _stateKey(std::move(stateKey)) {}

QCoro::Task<EmployeePinAttemptRepository::State> EmployeePinAttemptRepository::read() {
    const Json stored = co_await _store->getMetadata(_stateKey);
    State state;
    if (!stored.is_object()) co_return state;
    const auto failures = stored.find("failures");
    if (failures != stored.end() && failures->is_object()) {
        for (const auto& [id, count] : failures->items()) {
            const std::int64_t value = count.is_number_integer() ? count.get<std::int64_t>() : 0;
            if (value > 0) state.failures[toQString(id)] = value;
        }
    }
    const auto pauses = stored.find("pauses");
    if (pauses != stored.end() && pauses->is_object()) {
        for (const auto& [key, pause] : pauses->items()) {
            if (!pause.is_object()) continue;
            const std::int64_t seconds = JsonRead::integerOr(pause, {"seconds"}, 0);
            if (seconds <= 0) continue;
            state.pauses[toQString(key)] = Pause{JsonRead::text(pause, {"since"}).value_or(QString()),
                                                 std::min<std::int64_t>(seconds, longestPause.count())};
        }
    }
    // The form of earlier versions: one count for the terminal and the wall time its lock ended. The
    // count names nobody and is dropped; a lock still running holds the terminal, never longer than
    // the longest pause.
    if (const std::optional<UtcTime> until = JsonRead::time(stored, {"locked_until"})) {
        const std::int64_t left = (until->micros() - _clock->now().micros() + 999999) / 1000000;
        if (left > 0) {
            state.pauses[terminalKey] =
                Pause{_clock->now().toIsoString(), std::min<std::int64_t>(left, longestPause.count())};
        }
    }
    co_return state;
}

QCoro::Task<> EmployeePinAttemptRepository::write(State state) {
    const QString& key = _stateKey;
    // A pause that is over holds nobody: it goes, so a terminal without failures stores nothing.
    std::erase_if(state.pauses,
                  [this](const auto& entry) { return secondsLeft(entry.first, entry.second) == 0; });
    if (state.failures.empty() && state.pauses.empty()) {
        co_await _store->setMetadata(key, Json(nullptr));
        co_return;
    }
    Json failures = Json::object();
    for (const auto& [id, count] : state.failures)
        failures[toStdString(id)] = count;
    Json pauses = Json::object();
    for (const auto& [id, pause] : state.pauses) {
        Json stored = Json::object();
        stored["since"] = pause.since;
        stored["seconds"] = pause.seconds;
        pauses[toStdString(id)] = stored;
    }
    Json record = Json::object();
    record["failures"] = failures;
    record["pauses"] = pauses;
    co_await _store->setMetadata(key, record);
}

EmployeePinAttemptRepository::Pause EmployeePinAttemptRepository::startPause(std::int64_t excessFailures) {
    const std::int64_t doublings = std::clamp<std::int64_t>(excessFailures, 0, 20);
    const std::int64_t seconds =
        std::min(longestPause.count(), firstPause.count() * (std::int64_t{1} << doublings));
    return Pause{_clock->now().toIsoString(), seconds};
}

std::int64_t EmployeePinAttemptRepository::secondsLeft(const QString& key, const Pause& pause) {
    const std::int64_t lengthMs = pause.seconds * 1000;
    const std::int64_t steadyNow = _clock->steadyMillis();
    std::int64_t elapsedMs = 0;
    const auto anchor = _anchors.find(key);
    if (anchor != _anchors.end() && anchor->second.first == pause.since) {
        elapsedMs = steadyNow - anchor->second.second;
    } else {
        // A pause from before this process started: the wall clock is all there is. A start in the
        // future (the clock was set back) counts from now, so the pause never outlasts its length.
        const std::optional<UtcTime> since = UtcTime::parse(pause.since);
        if (since) elapsedMs = (_clock->now().micros() - since->micros()) / 1000;
        elapsedMs = std::clamp<std::int64_t>(elapsedMs, 0, lengthMs);
        _anchors[key] = {pause.since, steadyNow - elapsedMs};
    }
    const std::int64_t leftMs = lengthMs - elapsedMs;
    return leftMs <= 0 ? 0 : (leftMs + 999) / 1000;
}

QCoro::Task<> EmployeePinAttemptRepository::clear() {
    auto link = [this]() -> QCoro::Task<> {
        _anchors.clear();
        co_await _store->setMetadata(_stateKey, Json(nullptr));
    };
    auto task = _changes.run(std::move(link));
    co_await std::move(task);
}

QCoro::Task<> EmployeePinAttemptRepository::clearEmployee(QString employeeId) {
    auto link = [this, employeeId] { return clearOne(employeeId); };
    auto task = _changes.run(std::move(link));
    co_await std::move(task);
}

QCoro::Task<> EmployeePinAttemptRepository::clearOne(QString employeeId) {
    State state = co_await read();
    if (!state.failures.contains(employeeId) && !state.pauses.contains(employeeId)) co_return;
    state.failures.erase(employeeId);
    state.pauses.erase(employeeId);
    _anchors.erase(employeeId);
    co_await write(std::move(state));
}

QCoro::Task<std::optional<EmployeePinAttemptRepository::Refusal>>
EmployeePinAttemptRepository::beginAttempt(QString employeeId) {
    auto link = [this, employeeId] { return begin(employeeId); };
    auto task = _changes.run(std::move(link));
    const std::optional<Refusal> refusal = co_await std::move(task);
    co_return refusal;
}

QCoro::Task<> EmployeePinAttemptRepository::attemptPassed(QString employeeId) {
    auto link = [this, employeeId]() -> QCoro::Task<> {
        endPending(employeeId);
        co_await clearOne(employeeId);
    };
    auto task = _changes.run(std::move(link));
    co_await std::move(task);
}

QCoro::Task<std::optional<std::chrono::seconds>>
EmployeePinAttemptRepository::attemptFailed(QString employeeId) {
    auto link = [this, employeeId] { return failed(employeeId); };
    auto task = _changes.run(std::move(link));
    const std::optional<std::chrono::seconds> pause = co_await std::move(task);
    co_return pause;
}

QCoro::Task<> EmployeePinAttemptRepository::attemptAbandoned(QString employeeId) {
    auto link = [this, employeeId] { return abandoned(employeeId); };
    auto task = _changes.run(std::move(link));
    co_await std::move(task);
}

QCoro::Task<std::chrono::seconds>
EmployeePinAttemptRepository::attemptHeldByServer(QString employeeId,
                                                  std::optional<std::chrono::seconds> serverWait) {
    const std::chrono::seconds wait =
        std::clamp(serverWait.value_or(firstPause), std::chrono::seconds(1), longestPause);
    auto link = [this, employeeId, wait] { return heldByServer(employeeId, wait); };
    auto task = _changes.run(std::move(link));
    const std::chrono::seconds held = co_await std::move(task);
    co_return held;
}

void EmployeePinAttemptRepository::endPending(const QString& employeeId) {
    const auto pending = _pending.find(employeeId);
    if (pending == _pending.end()) return;
    if (--pending->second <= 0) _pending.erase(pending);
}

QCoro::Task<std::optional<EmployeePinAttemptRepository::Refusal>>
EmployeePinAttemptRepository::begin(QString employeeId) {
    State state = co_await read();
    std::int64_t left = 0;
    for (const QString& key : {employeeId, terminalKey}) {
        const auto pause = state.pauses.find(key);
        if (pause != state.pauses.end()) left = std::max(left, secondsLeft(key, pause->second));
    }
    if (left > 0) co_return Refusal{std::chrono::seconds(left)};
    // The checks still running are counted already: while the count, with them, has reached a lock,
    // one of them may start it, and this check waits for them to end.
    std::int64_t total = 0;
    for (const auto& [id, count] : state.failures)
        total += count;
    const int pendingTotal = pendingCount();
    const auto mine = state.failures.find(employeeId);
    const std::int64_t failures = mine == state.failures.end() ? 0 : mine->second;
    const bool ownRunning = _pending.contains(employeeId);
    if ((ownRunning && failures >= failuresBeforeLock) ||
        (pendingTotal > 0 && total >= terminalFailuresBeforeLock))
        co_return Refusal{std::nullopt};
    ++state.failures[employeeId];
    ++_pending[employeeId];
    std::exception_ptr unwritten;
    try {
        co_await write(std::move(state));
    } catch (...) {
        unwritten = std::current_exception();
    }
    if (unwritten) {
        endPending(employeeId);
        std::rethrow_exception(unwritten);
    }
    co_return std::nullopt;
}

int EmployeePinAttemptRepository::pendingCount() const {
    int total = 0;
    for (const auto& [id, count] : _pending)
        total += count;
    return total;
}

QCoro::Task<std::optional<std::chrono::seconds>> EmployeePinAttemptRepository::failed(QString employeeId) {
    endPending(employeeId);
    State state = co_await read();
    // The failures decided so far: the checks still running stay counted but start no pause yet.
    const auto mine = state.failures.find(employeeId);
    const auto pendingMine = _pending.find(employeeId);
    const std::int64_t decided = (mine == state.failures.end() ? 0 : mine->second) -
                                 (pendingMine == _pending.end() ? 0 : pendingMine->second);
    std::int64_t decidedTotal = 0;
    for (const auto& [id, count] : state.failures)
        decidedTotal += count;
    decidedTotal -= pendingCount();
    std::optional<std::chrono::seconds> started;
    const auto pauseFor = [&](const QString& key, std::int64_t excess) {
        const Pause pause = startPause(excess);
        state.pauses[key] = pause;
        _anchors[key] = {pause.since, _clock->steadyMillis()};
        started = std::max(started.value_or(std::chrono::seconds(0)), std::chrono::seconds(pause.seconds));
    };
    if (decided >= failuresBeforeLock) pauseFor(employeeId, decided - failuresBeforeLock);
    if (decidedTotal >= terminalFailuresBeforeLock)
        pauseFor(terminalKey, decidedTotal - terminalFailuresBeforeLock);
    if (started) co_await write(std::move(state));
    co_return started;
}

QCoro::Task<> EmployeePinAttemptRepository::abandoned(QString employeeId) {
    endPending(employeeId);
    State state = co_await read();
    const auto mine = state.failures.find(employeeId);
    if (mine == state.failures.end()) co_return;
    if (--mine->second <= 0) state.failures.erase(mine);
    co_await write(std::move(state));
}

QCoro::Task<std::chrono::seconds> EmployeePinAttemptRepository::heldByServer(QString employeeId,
                                                                             std::chrono::seconds wait) {
    endPending(employeeId);
    State state = co_await read();
    const auto mine = state.failures.find(employeeId);
    if (mine != state.failures.end() && --mine->second <= 0) state.failures.erase(mine);
    // A pause of this terminal's that began meanwhile (another check of the PIN failed) and lasts
    // longer stays as it is: the wait is whichever ends last.
    std::int64_t left = 0;
    for (const QString& key : {employeeId, terminalKey}) {
        const auto pause = state.pauses.find(key);
        if (pause != state.pauses.end()) left = std::max(left, secondsLeft(key, pause->second));
    }
    if (left < wait.count()) {
        const Pause pause{_clock->now().toIsoString(), wait.count()};
        state.pauses[employeeId] = pause;
        _anchors[employeeId] = {pause.since, _clock->steadyMillis()};
        left = wait.count();
    }
    co_await write(std::move(state));
    co_return std::chrono::seconds(left);
}

} // namespace tpos
