#pragma once

#include <QObject>
#include <QPointer>

namespace tpos {

// The rule for every screen coroutine: take a guard before the first co_await and check it after
// each one. A page can be closed or replaced by navigation while it waits; touching it afterwards
// would use a deleted widget.
//
//     const PageGuard guard(this);
//     auto result = co_await service->load();
//     if (!guard) co_return;  // the page is gone: drop the result
class PageGuard {
public:
    explicit PageGuard(QObject* page) : _page(page) {}

    bool alive() const { return !_page.isNull(); }
    explicit operator bool() const { return alive(); }

private:
    QPointer<QObject> _page;
};

} // namespace tpos
