#pragma once

#include "core/utils/provider_container.h"

#include <QWidget>

namespace tpos {

class AppUpdateGate;
class RouterView;

// The root view: everything the window shows lives inside it. It hosts the router's pages inside
// the one update gate and lays the whole window out right-to-left for Arabic, left-to-right
// otherwise; toasts and dialogs take the same language and direction.
class TarveloPosApp : public QWidget {
    Q_OBJECT
public:
    // Starts at "/" (which leads to "/splash") in `languageCode`.
    explicit TarveloPosApp(ProviderContainer& container, QWidget* parent = nullptr,
                           const QString& languageCode = QStringLiteral("ar"));

    static QString title();
    ProviderContainer& container() { return _container; }
    RouterView* router() const { return _router; }
    AppUpdateGate* updateGate() const { return _gate; }
    const QString& languageCode() const { return _languageCode; }

public Q_SLOTS:
    // The language state calls this on every change ("ar" or "en"); the page on screen is built
    // again in the new language.
    void setLanguageCode(const QString& languageCode);

private:
    void applyLanguage();

    ProviderContainer& _container;
    RouterView* _router = nullptr;
    AppUpdateGate* _gate = nullptr;
    QString _languageCode;
};

} // namespace tpos
