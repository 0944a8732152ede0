#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace tpos {

// Builds a page (or a gate's inner part) as a child of `parent`, so that it is created with the
// screen's language, direction and font.
using PageFactory = std::function<QWidget*(QWidget* parent)>;

// What a gate shows for the state it watches.
struct GateDecision {
    enum class Kind { show, loading, error, denied, redirect };

    Kind kind = Kind::loading;
    QString message;             // error text
    QString location;            // redirect target
    std::function<void()> retry; // error retry, optional
    // The refusal page, what shows while a redirect is pending, or the loading or error view when
    // a gate draws its own; AppLoading / AppError in the page frame when none.
    PageFactory view;

    static GateDecision show() { return {Kind::show, {}, {}, {}, {}}; }
    static GateDecision loading(PageFactory view = {}) {
        return {Kind::loading, {}, {}, {}, std::move(view)};
    }
    static GateDecision error(QString message, std::function<void()> retry = {}, PageFactory view = {}) {
        return {Kind::error, std::move(message), {}, std::move(retry), std::move(view)};
    }
    static GateDecision denied(PageFactory view) { return {Kind::denied, {}, {}, {}, std::move(view)}; }
    // Navigates after the frame; `view` (a loading frame when none) shows meanwhile.
    static GateDecision redirect(QString location, PageFactory view = {}) {
        return {Kind::redirect, {}, std::move(location), {}, std::move(view)};
    }
};

// A gate's own view (loading, error, refusal, set-up needed) in the page frame, so it looks like
// the pages around it and the side navigation stays to leave by where the route has one.
QWidget* framedGateView(QWidget* body, QWidget* parent);

// An access rule wrapped around a page: it asks `decide` what to show and shows the page, a
// loading or error frame, a refusal page, or navigates elsewhere. The page is built only when the
// rule lets it through and is kept while it does. Call `reevaluate` (or `watch` a state holder)
// whenever the state behind the rule changes.
class AccessGate : public QWidget {
    Q_OBJECT
public:
    using Decide = std::function<GateDecision()>;

    AccessGate(Decide decide, PageFactory page, QWidget* parent = nullptr);

    // Re-decides whenever `source` emits `signal`.
    template <typename Source, typename Signal> void watch(Source* source, Signal signal) {
        connect(source, signal, this, &AccessGate::reevaluate);
    }

    GateDecision::Kind shownKind() const { return _shown; }
    QWidget* content() const { return _content; }

public Q_SLOTS:
    void reevaluate();

private:
    void setContent(QWidget* content);

    Decide _decide;
    PageFactory _page;
    GateDecision::Kind _shown = GateDecision::Kind::loading;
    bool _decided = false;
    QWidget* _content = nullptr;
};

} // namespace tpos
