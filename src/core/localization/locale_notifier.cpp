#include "core/localization/locale_notifier.h"

#include "core/localization/ui_language.h"
#include "core/storage/app_storage.h"
#include "core/utils/detached_task.h"
#include "core/utils/serial_chain.h"

#include <QPointer>

namespace tpos {

const Provider<LocaleNotifier> localeStateProvider{"localeState", [](ProviderContainer& container) {
                                                       return std::make_shared<LocaleNotifier>(
                                                           container.read(appStorageProvider));
                                                   }};

LocaleNotifier::LocaleNotifier(std::shared_ptr<AppStorage> storage)
    : StateNotifier<QString>(QString::fromLatin1(UiLanguage::arabic)), _storage(std::move(storage)),
      _saves(std::make_shared<SerialChain>()) {
    restore();
}

QLocale LocaleNotifier::locale() const {
    return UiLanguage::localeFor(state());
}

Qt::LayoutDirection LocaleNotifier::layoutDirection() const {
    return UiLanguage::layoutDirectionFor(state());
}

void LocaleNotifier::setLocale(const QLocale& locale) {
    const QString code = UiLanguage::codeOf(locale);
    if (!UiLanguage::isSupported(code)) return;
    _userChoseLocale = true;
    if (code != state()) setState(code);
    save(code);
}

void LocaleNotifier::restore() {
    // A failed read is logged by runDetached and otherwise ignored: the language stays Arabic.
    runDetached(QStringLiteral("locale.restore"),
                [self = QPointer<LocaleNotifier>(this), storage = _storage]() -> QCoro::Task<> {
                    const std::optional<QString> stored = co_await storage->getString(preferenceKey());
                    if (!self || self->_userChoseLocale || !stored || !UiLanguage::isSupported(*stored)) {
                        co_return;
                    }
                    if (*stored != self->state()) self->setState(*stored);
                });
}

void LocaleNotifier::save(const QString& languageCode) {
    runDetached(QStringLiteral("locale.save"),
                [saves = _saves, storage = _storage, languageCode]() -> QCoro::Task<> {
                    // Named, not a temporary inside co_await: GCC 12 destroys a closure temporary in
                    // a co_await expression twice (its captured strings would be freed twice).
                    auto write = [storage, languageCode]() -> QCoro::Task<> {
                        co_await storage->setString(preferenceKey(), languageCode);
                    };
                    co_await saves->run(std::move(write));
                });
}

} // namespace tpos
