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
    // The terminal's recent failures, each with its time; counts of earlier versions have none and
    // stay the employees' own.
    const auto recent = stored.find("recent_failures");
    if (recent != stored.end() && recent->is_array()) {
        for (const Json& failure : *recent) {
            if (!failure.is_object()) continue;
            const std::optional<QString> employeeId = JsonRead::text(failure, {"employee"});
            const std::optional<QString> at = JsonRead::text(failure, {"at"});
            if (employeeId && at) state.recent.push_back(Failure{*employeeId, *at, std::nullopt});
        }
    }
    placeRecent(state.recent);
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

void EmployeePinAttemptRepository::placeRecent(std::vector<Failure>& recent) {
    const auto sameFailure = [](const Failure& one, const Failure& other) {
        return one.employeeId == other.employeeId && one.at == other.at;
    };
    if (std::equal(recent.begin(), recent.end(), _recentSeen.begin(), _recentSeen.end(), sameFailure)) {
        recent = _recentSeen;
        return;
    }
    // Failures from before this process started (or written by another): their age is the wall
    // clock's. One stored ahead of the clock has no age that can be trusted and counts for nothing.
    const std::int64_t steadyNow = _clock->steadyMillis();
    const UtcTime now = _clock->now();
    for (Failure& failure : recent) {
        const std::optional<UtcTime> at = UtcTime::parse(failure.at);
        const std::int64_t ageMs = at ? (now.micros() - at->micros()) / 1000 : -1;
        failure.steadyAt = ageMs >= 0 ? std::optional<std::int64_t>(steadyNow - ageMs) : std::nullopt;
    }
    _recentSeen = recent;
}

std::int64_t EmployeePinAttemptRepository::recentCount(const State& state) const {
    const std::int64_t steadyNow = _clock->steadyMillis();
    const std::int64_t windowMs = std::chrono::milliseconds(terminalWindow).count();
    return std::count_if(state.recent.begin(), state.recent.end(), [&](const Failure& failure) {
        return failure.steadyAt && steadyNow - *failure.steadyAt < windowMs;
    });
}

QCoro::Task<> EmployeePinAttemptRepository::write(State state) {
    const QString& key = _stateKey;
    // A pause that is over holds nobody, and a failure out of the window counts for nothing: they go,
    // so a terminal without failures stores nothing.
    std::erase_if(state.pauses,
                  [this](const auto& entry) { return secondsLeft(entry.first, entry.second) == 0; });
    const std::int64_t steadyNow = _clock->steadyMillis();
    const std::int64_t windowMs = std::chrono::milliseconds(terminalWindow).count();
    std::erase_if(state.recent, [&](const Failure& failure) {
        return !failure.steadyAt || steadyNow - *failure.steadyAt >= windowMs;
    });
    if (state.failures.empty() && state.pauses.empty() && state.recent.empty()) {
        co_await _store->setMetadata(key, Json(nullptr));
        _recentSeen.clear();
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
    Json recent = Json::array();
    for (const Failure& failure : state.recent) {
        Json stored = Json::object();
        stored["employee"] = failure.employeeId;
        stored["at"] = failure.at;
        recent.push_back(stored);
    }
    Json record = Json::object();
    record["failures"] = failures;
    record["pauses"] = pauses;
    record["recent_failures"] = recent;
    co_await _store->setMetadata(key, record);
    _recentSeen = std::move(state.recent);
}

EmployeePinAttemptRepository::Pause EmployeePinAttemptRepository::startPause(std::int64_t excessFailures) {
    const std::int64_t doublings = std::clamp<std::int64_t>(excessFailures, 0, 20);
    const std::int64_t seconds =
        std::min(longestPause.count(), firstPause.count() * (std::int64_t{1} << doublings));
    return Pause{_clock->now().toIsoString(), seconds};
}

void EmployeePinAttemptRepository::keepLonger(State& state, const QString& key, const Pause& pause) {
    const auto running = state.pauses.find(key);
    if (running != state.pauses.end() && secondsLeft(key, running->second) >= pause.seconds) return;
    state.pauses[key] = pause;
    _anchors[key] = {pause.since, _clock->steadyMillis()};
}

std::optional<EmployeePinAttemptRepository::Refusal>
EmployeePinAttemptRepository::holding(const State& state, const QString& employeeId) {
    std::optional<Refusal> held;
    for (const QString& key : {employeeId, terminalKey}) {
        const auto pause = state.pauses.find(key);
        if (pause == state.pauses.end()) continue;
        const std::int64_t left = secondsLeft(key, pause->second);
        if (left > 0 && (!held || left > held->remaining->count()))
            held = Refusal{std::chrono::seconds(left), key == terminalKey};
    }
    return held;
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
        _recentSeen.clear();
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
    const auto theirs = [&employeeId](const Failure& failure) { return failure.employeeId == employeeId; };
    if (!state.failures.contains(employeeId) && !state.pauses.contains(employeeId) &&
        std::none_of(state.recent.begin(), state.recent.end(), theirs))
        co_return;
    state.failures.erase(employeeId);
    state.pauses.erase(employeeId);
    std::erase_if(state.recent, theirs);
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

QCoro::Task<std::optional<EmployeePinAttemptRepository::Refusal>>
EmployeePinAttemptRepository::attemptFailed(QString employeeId) {
    auto link = [this, employeeId] { return failed(employeeId); };
    auto task = _changes.run(std::move(link));
    const std::optional<Refusal> pause = co_await std::move(task);
    co_return pause;
}

QCoro::Task<> EmployeePinAttemptRepository::attemptAbandoned(QString employeeId) {
    auto link = [this, employeeId] { return abandoned(employeeId); };
    auto task = _changes.run(std::move(link));
    co_await std::move(task);
}

QCoro::Task<EmployeePinAttemptRepository::Refusal>
EmployeePinAttemptRepository::attemptHeldByServer(QString employeeId,
                                                  std::optional<std::chrono::seconds> serverWait) {
    const std::chrono::seconds wait =
        std::clamp(serverWait.value_or(firstPause), std::chrono::seconds(1), longestPause);
    auto link = [this, employeeId, wait] { return heldByServer(employeeId, wait); };
    auto task = _changes.run(std::move(link));
    const Refusal held = co_await std::move(task);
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
    if (std::optional<Refusal> held = holding(state, employeeId)) co_return held;
    // The checks still running are counted already: while the count, with them, has reached a lock,
    // one of them may start it, and this check waits for them to end.
    const int pendingTotal = pendingCount();
    const auto mine = state.failures.find(employeeId);
    const std::int64_t failures = mine == state.failures.end() ? 0 : mine->second;
    const bool ownFull = _pending.contains(employeeId) && failures >= failuresBeforeLock;
    const bool terminalFull = pendingTotal > 0 && recentCount(state) >= terminalFailuresBeforeLock;
    if (ownFull || terminalFull) co_return Refusal{std::nullopt, !ownFull};
    ++state.failures[employeeId];
    state.recent.push_back(Failure{employeeId, _clock->now().toIsoString(), _clock->steadyMillis()});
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

QCoro::Task<std::optional<EmployeePinAttemptRepository::Refusal>>
EmployeePinAttemptRepository::failed(QString employeeId) {
    endPending(employeeId);
    State state = co_await read();
    // The failures decided so far: the checks still running stay counted but start no pause yet.
    const auto mine = state.failures.find(employeeId);
    const auto pendingMine = _pending.find(employeeId);
    const std::int64_t decided = (mine == state.failures.end() ? 0 : mine->second) -
                                 (pendingMine == _pending.end() ? 0 : pendingMine->second);
    const std::int64_t decidedRecent = recentCount(state) - pendingCount();
    bool started = false;
    if (decided >= failuresBeforeLock) {
        keepLonger(state, employeeId, startPause(decided - failuresBeforeLock));
        started = true;
    }
    if (decidedRecent >= terminalFailuresBeforeLock) {
        keepLonger(state, terminalKey, startPause(decidedRecent - terminalFailuresBeforeLock));
        started = true;
    }
    if (!started) co_return std::nullopt;
    const std::optional<Refusal> held = holding(state, employeeId);
    co_await write(std::move(state));
    co_return held;
}

void EmployeePinAttemptRepository::giveBack(State& state, const QString& employeeId) {
    const auto mine = state.failures.find(employeeId);
    if (mine != state.failures.end() && --mine->second <= 0) state.failures.erase(mine);
    // The check's own failure is the employee's latest.
    const auto latest = std::find_if(state.recent.rbegin(), state.recent.rend(), [&](const Failure& failure) {
        return failure.employeeId == employeeId;
    });
    if (latest != state.recent.rend()) state.recent.erase(std::next(latest).base());
}

QCoro::Task<> EmployeePinAttemptRepository::abandoned(QString employeeId) {
    endPending(employeeId);
    State state = co_await read();
    if (!state.failures.contains(employeeId)) co_return;
    giveBack(state, employeeId);
    co_await write(std::move(state));
}

QCoro::Task<EmployeePinAttemptRepository::Refusal>
EmployeePinAttemptRepository::heldByServer(QString employeeId, std::chrono::seconds wait) {
    endPending(employeeId);
    State state = co_await read();
    giveBack(state, employeeId);
    // A pause of this terminal's that began meanwhile (another check of the PIN failed) and lasts
    // longer stays as it is: the wait is whichever ends last.
    keepLonger(state, employeeId, Pause{_clock->now().toIsoString(), wait.count()});
    const Refusal held = holding(state, employeeId).value_or(Refusal{wait, false});
    co_await write(std::move(state));
    co_return held;
}

} // namespace tpos
