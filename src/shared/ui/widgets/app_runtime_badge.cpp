#include "shared/ui/widgets/app_runtime_badge.h"

#include "core/update/app_version.h"
#include "core/utils/detached_task.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/kit_texts.h"
#include "shared/ui/widgets/widget_language.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace tpos {

namespace {
QCoro::Task<QString> builtVersion() {
    co_return appVersion();
}

// A free function: the badge may be gone when the lookup answers.
QCoro::Task<> showVersion(QPointer<QLabel> label, AppRuntimeBadge::VersionLookup lookup) {
    std::optional<QString> version;
    try {
        version = co_await lookup();
    } catch (...) {
        version.reset();
    }
    if (label) label->setText(AppRuntimeBadge::versionText(version));
}
} // namespace

AppRuntimeBadge::AppRuntimeBadge(QWidget* parent) : AppRuntimeBadge(builtVersion, parent) {}

AppRuntimeBadge::AppRuntimeBadge(VersionLookup lookup, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("app-runtime-badge"));
    setFixedHeight(36);
    AppTheme::setSurface(this, AppTheme::Surface::card);
    const auto small = [](QLabel* label) {
        AppTheme::setTextRole(label, AppTheme::TextRole::caption, AppTheme::Weight::heavy);
        AppTheme::setTone(label, AppTheme::Tone::secondary);
    };
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 12, 0);
    row->setSpacing(0);
    auto* globe = new QLabel(this);
    globe->setPixmap(
        AppIcons::glyph(AppGlyph::globe, AppTheme::color(AppTheme::Tone::secondary)).pixmap(16, 16));
    row->addWidget(globe);
    row->addSpacing(5);
    _country = new QLabel(country(), this);
    _country->setObjectName(QStringLiteral("app-country-label"));
    small(_country);
    row->addWidget(_country);
    row->addSpacing(6);
    auto* divider = new QFrame(this);
    divider->setFixedSize(1, 15);
    AppTheme::setSurface(divider, AppTheme::Surface::divider);
    row->addWidget(divider);
    row->addSpacing(6);
    _version = new QLabel(versionText(std::nullopt), this);
    _version->setObjectName(QStringLiteral("app-version-label"));
    small(_version);
    // Left to right in every language (the typeface's figures are of equal width).
    _version->setLayoutDirection(Qt::LeftToRight);
    row->addWidget(_version);
    setAccessibleName(KitTexts(this).appCountryLabel() + country());
    QPointer<QLabel> label(_version);
    runDetached(QStringLiteral("runtime_badge.version"),
                [label, lookup = std::move(lookup)] { return showVersion(label, lookup); });
}

QString AppRuntimeBadge::versionText(const std::optional<QString>& version) {
    const QString trimmed = version ? version->trimmed() : QString();
    return QStringLiteral("v") + (trimmed.isEmpty() ? QStringLiteral("—") : trimmed);
}

QString AppRuntimeBadge::country() const {
    return KitTexts(this).appCountry();
}

QString AppRuntimeBadge::versionLabel() const {
    return _version->text();
}

} // namespace tpos
