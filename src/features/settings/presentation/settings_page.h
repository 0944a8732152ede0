#pragma once

#include "features/settings/presentation/settings_parts.h"
#include "features/settings/presentation/settings_services.h"

#include <qcorotask.h>

#include <QWidget>
#include <functional>

namespace tpos {

// "/settings": the language, a full synchronisation, the sign-out and a full catalogue reload. Every
// result is reported in a toast. The printers have their own page
// (PrinterSettingsPage).
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    SettingsPage(SettingsServices services, bool showBack, QWidget* parent = nullptr);

    // The operations behind the page's controls.
    QCoro::Task<> fullSync();
    QCoro::Task<> refreshCatalog();
    QCoro::Task<> signOut();

    bool isSyncing() const { return _syncing; }
    bool isRefreshingCatalog() const { return _refreshingCatalog; }
    // At least this wide, the catalogue panel puts its button beside the text.
    static constexpr int catalogRowWidth = 620;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void start(const QString& what, std::function<QCoro::Task<>()> operation);
    QWidget* buildGeneral();
    QWidget* buildCatalog();
    void relayoutCatalog();

    SettingsServices _s;
    SettingsParts::ScrollingPage _frame;
    QWidget* _catalogPanel = nullptr;
    bool _refreshingCatalog = false;
    bool _syncing = false;
};

} // namespace tpos
