#include "shared/ui/router/employee_permission_gate.h"

#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_card.h"
#include "shared/ui/widgets/app_error.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/app_loading.h"
#include "shared/ui/widgets/kit_texts.h"
#include "shared/ui/widgets/page_parts.h"
#include "shared/ui/widgets/pos_scaffold.h"
#include "shared/ui/widgets/widget_language.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tpos {

namespace {
GateDecision decideByPermission(const EmployeePermissionGate::PermissionCheck& check) {
    const AsyncValue<bool> state = check();
    if (state.hasError()) {
        const QString message = state.errorMessage();
        return GateDecision::error(message, {}, [message](QWidget* parent) {
            return framedGateView(new AppError(message, {}, parent), parent);
        });
    }
    if (state.isLoading()) {
        return GateDecision::loading(
            [](QWidget* parent) { return framedGateView(new AppLoading({}, parent), parent); });
    }
    if (state.value().value_or(false)) return GateDecision::show();
    return GateDecision::denied(&EmployeePermissionGate::buildDeniedPage);
}
} // namespace

EmployeePermissionGate::EmployeePermissionGate(PermissionCheck check, PageFactory page, QWidget* parent)
    : AccessGate([check = std::move(check)] { return decideByPermission(check); }, std::move(page), parent) {
    setObjectName(QStringLiteral("EmployeePermissionGate"));
}

QWidget* EmployeePermissionGate::buildDeniedPage(QWidget* parent) {
    auto* body = new QWidget(parent);
    body->setObjectName(QStringLiteral("PermissionDenied"));
    auto* outer = new QVBoxLayout(body);
    outer->addStretch(1);
    auto* content = new QWidget(body);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* lock = new QLabel(content);
    lock->setAlignment(Qt::AlignCenter);
    lock->setPixmap(AppIcons::lock(AppTheme::color(AppTheme::Tone::error)).pixmap(56, 56));
    layout->addWidget(lock);
    layout->addSpacing(16);
    auto* scaffold = framedGateView(body, parent);
    const KitTexts texts(parent);
    auto* title = new QLabel(texts.noPermissionForPage(), content);
    title->setObjectName(QStringLiteral("PermissionDeniedTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    AppTheme::setTextRole(title, AppTheme::TextRole::headlineSmall, AppTheme::Weight::black);
    AppTheme::setTone(title, AppTheme::Tone::onSurface);
    layout->addWidget(title);
    layout->addSpacing(8);
    auto* hint = new QLabel(texts.askManagerForPermission(), content);
    hint->setObjectName(QStringLiteral("PermissionDeniedHint"));
    hint->setProperty("role", "secondary");
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    PageParts::addCentred(outer, new AppCard(content, 16, {}, std::nullopt, body), 520);
    outer->addStretch(2);
    return scaffold;
}

} // namespace tpos
