#pragma once

#include "core/utils/provider_container.h"
#include "core/utils/state_notifier.h"

#include <QLocale>
#include <QString>
#include <memory>

namespace tpos {

class AppStorage;
class SerialChain;

// The interface language: "ar" (the default) or "en". Starts in Arabic at once and switches to the
// stored choice as soon as the preferences answer; a choice the user makes before that answer is
// kept. Only `setLocale` changes the language, and it stores the choice for the next start.
class LocaleNotifier final : public StateNotifier<QString> {
    Q_OBJECT
public:
    // The preference that holds the chosen language code.
    static QString preferenceKey() { return QStringLiteral("app_locale"); }

    explicit LocaleNotifier(std::shared_ptr<AppStorage> storage);

    const QString& languageCode() const { return state(); }
    QLocale locale() const;
    Qt::LayoutDirection layoutDirection() const;

    // Arabic or English become the language and are stored without waiting for the write; any
    // other language is ignored.
    void setLocale(const QLocale& locale);

private:
    void restore();
    void save(const QString& languageCode);

    std::shared_ptr<AppStorage> _storage;
    // Saves run in call order, so the last choice is the one that stays stored.
    std::shared_ptr<SerialChain> _saves;
    bool _userChoseLocale = false;
};

extern const Provider<LocaleNotifier> localeStateProvider;

} // namespace tpos
