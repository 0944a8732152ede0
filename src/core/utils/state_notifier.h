#pragma once

#include <QObject>
#include <utility>

namespace tpos {

// The signal side of a state holder; screens connect to `changed` and read the new value.
class StateNotifierBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void changed();
};

// Publishes an immutable value: every change replaces the whole value and emits `changed`.
template <typename State> class StateNotifier : public StateNotifierBase {
public:
    explicit StateNotifier(State initial = State{}) : _state(std::move(initial)) {}
    const State& state() const { return _state; }

protected:
    void setState(State next) {
        _state = std::move(next);
        Q_EMIT changed();
    }

private:
    State _state;
};

} // namespace tpos
