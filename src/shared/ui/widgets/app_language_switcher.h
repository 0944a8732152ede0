#pragma once

#include <QLocale>
#include <QWidget>
#include <functional>

class QAbstractButton;

namespace tpos {

// Two segments "AR" and "EN", the one of `current`'s language selected. Choosing the other calls
// `onChanged` once with a locale of that language and no country (the settings page passes
// LocaleNotifier::setLocale, which rebuilds the screens in that language).
class AppLanguageSwitcher : public QWidget {
    Q_OBJECT
public:
    AppLanguageSwitcher(const QLocale& current, std::function<void(const QLocale&)> onChanged,
                        QWidget* parent = nullptr);

    QAbstractButton* arabicSegment() const { return _arabic; }
    QAbstractButton* englishSegment() const { return _english; }
    // "ar" or "en".
    QString selectedCode() const;

private:
    QAbstractButton* _arabic;
    QAbstractButton* _english;
};

} // namespace tpos
