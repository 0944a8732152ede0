#include "shared/ui/widgets/app_language_switcher.h"

#include "core/localization/ui_language.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

namespace tpos {

namespace {
QPushButton* segment(const QString& label, const QString& code, QWidget* parent) {
    auto* button = new QPushButton(label, parent);
    button->setObjectName(QStringLiteral("LanguageSegment_%1").arg(code));
    button->setCheckable(true);
    button->setMinimumSize(64, 44);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background: white; color: #007AFF; border: 1px solid #007AFF; border-radius: 0;"
        " padding: 6px 16px; font-weight: 800; min-height: 30px; }"
        "QPushButton:checked { background: #007AFF; color: white; }"));
    return button;
}
} // namespace

AppLanguageSwitcher::AppLanguageSwitcher(const QLocale& current,
                                         std::function<void(const QLocale&)> onChanged, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("AppLanguageSwitcher"));
    // The segments keep their order, AR first, in both languages.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _arabic = segment(QStringLiteral("AR"), QStringLiteral("ar"), this);
    _english = segment(QStringLiteral("EN"), QStringLiteral("en"), this);
    layout->addWidget(_arabic);
    layout->addWidget(_english);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(_arabic);
    group->addButton(_english);
    const bool arabic = UiLanguage::codeOf(current) == QLatin1String("ar");
    (arabic ? _arabic : _english)->setChecked(true);
    const auto choose = [this, onChanged](const QString& code) {
        if (selectedCode() != code) return;
        if (property("tposReported").toString() == code) return;
        setProperty("tposReported", code);
        if (onChanged) onChanged(QLocale(code == QLatin1String("ar") ? QLocale::Arabic : QLocale::English));
    };
    setProperty("tposReported", arabic ? QStringLiteral("ar") : QStringLiteral("en"));
    connect(_arabic, &QPushButton::clicked, this, [choose] { choose(QStringLiteral("ar")); });
    connect(_english, &QPushButton::clicked, this, [choose] { choose(QStringLiteral("en")); });
}

QString AppLanguageSwitcher::selectedCode() const {
    return _arabic->isChecked() ? QStringLiteral("ar") : QStringLiteral("en");
}

} // namespace tpos
