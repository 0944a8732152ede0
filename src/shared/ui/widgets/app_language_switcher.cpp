#include "shared/ui/widgets/app_language_switcher.h"

#include "core/localization/ui_language.h"
#include "shared/ui/theme/app_theme.h"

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
    AppTheme::setShape(button, AppTheme::Shape::languageSegment);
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
