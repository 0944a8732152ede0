#include "shared/ui/router/employee_permission_gate.h"

#include "core/localization/localized_copy.h"
#include "shared/ui/theme/app_colors.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace tpos {

namespace {
GateDecision decideByPermission(const EmployeePermissionGate::PermissionCheck& check) {
    const AsyncValue<bool> state = check();
    if (state.hasError()) return GateDecision::error(state.errorMessage());
    if (state.isLoading()) return GateDecision::loading();
    if (state.value().value_or(false)) return GateDecision::show();
    return GateDecision::denied(&EmployeePermissionGate::buildDeniedPage);
}
} // namespace

EmployeePermissionGate::EmployeePermissionGate(PermissionCheck check, PageFactory page, QWidget* parent)
    : AccessGate([check = std::move(check)] { return decideByPermission(check); }, std::move(page), parent) {
    setObjectName(QStringLiteral("EmployeePermissionGate"));
}

QWidget* EmployeePermissionGate::buildDeniedPage(QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("PermissionDenied"));
    auto* outer = new QVBoxLayout(page);
    outer->addStretch(1);
    auto* card = new QFrame(page);
    card->setProperty("card", true);
    card->setMaximumWidth(520);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16);
    auto* lock = new QLabel(card);
    lock->setAlignment(Qt::AlignCenter);
    lock->setText(QStringLiteral("🔒"));
    lock->setStyleSheet(
        QStringLiteral("font-size: 44px; color: %1;").arg(QColor::fromRgb(AppColors::error).name()));
    layout->addWidget(lock);
    layout->addSpacing(16);
    auto* title = new QLabel(localizedCopy(page, QStringLiteral("لا تملك صلاحية الوصول لهذه الصفحة"),
                                           QStringLiteral("You do not have permission to access this page")),
                             card);
    title->setObjectName(QStringLiteral("PermissionDeniedTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 900;"));
    layout->addWidget(title);
    layout->addSpacing(8);
    auto* hint = new QLabel(
        localizedCopy(page, QStringLiteral("اطلب من المدير منحك الصلاحية المناسبة أو بدّل الموظف."),
                      QStringLiteral("Ask a manager for the required permission or switch employees.")),
        card);
    hint->setProperty("role", "secondary");
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(2);
    return page;
}

} // namespace tpos
