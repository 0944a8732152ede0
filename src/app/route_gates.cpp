#include "app/route_gates.h"

#include "app/route_gate_texts.h"
#include "core/utils/detached_task.h"
#include "features/register/models/pos_context_validation.h"
#include "features/staff/models/employee_permission.h"
#include "features/sync/application/periodic_sync_controller.h"
#include "shared/ui/router/route_paths.h"
#include "shared/ui/router/router_view.h"
#include "shared/ui/theme/app_colors.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_error.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/page_parts.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace tpos {

namespace {

// A centred white card of at most `maxWidth` on an otherwise empty page.
QFrame* centredCard(QWidget* page, int maxWidth) {
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    auto* card = new QFrame(page);
    card->setProperty("card", true);
    PageParts::addCentred(outer, card, maxWidth);
    outer->addStretch(2);
    return card;
}

// What the register gate shows until it has left for the set-up: the reason and a button that goes
// there at once.
QWidget* buildSetupNeeded(const PosContextValidation& validation, const QString& location, QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("RegisterSetupNeeded"));
    QFrame* card = centredCard(page, 520);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16);
    auto* title = new QLabel(RouteGateTexts(page).posSetup(), card);
    title->setAlignment(Qt::AlignCenter);
    AppTheme::setTextRole(title, AppTheme::TextRole::titleLarge);
    layout->addWidget(title);
    layout->addWidget(new AppError(RouteGateTexts(page).isArabic() ? validation.arabicMessage()
                                                                   : validation.englishMessage(),
                                   {}, card));
    QPointer<QWidget> from(page);
    auto* button = new AppButton(
        RouteGateTexts(page).setUpDeviceAndRegister(),
        [from, location] {
            if (!from) return;
            if (RouterView* router = RouterView::of(from)) router->go(location);
        },
        AppButtonVariant::primary, AppButtonSize::medium, card);
    button->setObjectName(QStringLiteral("RegisterSetupButton"));
    layout->addWidget(button);
    return framedGateView(page, parent);
}

// Starts a reload that nobody awaits; its failure shows in the watched state.
void reloadContext(const std::weak_ptr<PosBootstrapController>& weak) {
    runDetached(QStringLiteral("route_gate.reload_context"), [weak]() -> QCoro::Task<> {
        if (const std::shared_ptr<PosBootstrapController> context = weak.lock()) co_await context->build();
    });
}

void reloadEmployee(const std::weak_ptr<EmployeeSessionController>& weak) {
    runDetached(QStringLiteral("route_gate.reload_employee"), [weak]() -> QCoro::Task<> {
        if (const std::shared_ptr<EmployeeSessionController> employees = weak.lock())
            co_await employees->build();
    });
}

// The first rows of the two shift gates: an active employee is needed before anything else.
std::optional<GateDecision> decideEmployeeFirst(const ActiveEmployeeState& employee) {
    if (employee.isLoading()) return GateDecision::loading();
    if (employee.hasError()) return GateDecision::error(employee.errorMessage());
    if (!employee.value().value_or(std::nullopt))
        return GateDecision::redirect(RoutePaths::employeeSelection);
    return std::nullopt;
}

} // namespace

// --- RegisterContextGate ---

RegisterContextGate::RegisterContextGate(std::shared_ptr<PosBootstrapController> context, QString returnTo,
                                         PageFactory page, QWidget* parent, bool pageOnError)
    : AccessGate(
          [weak = std::weak_ptr<PosBootstrapController>(context), returnTo, pageOnError]() {
              const std::shared_ptr<PosBootstrapController> source = weak.lock();
              if (!source) return GateDecision::loading();
              return decide(
                  source->state(), returnTo, [weak] { reloadContext(weak); }, pageOnError);
          },
          std::move(page), parent) {
    setObjectName(QStringLiteral("RegisterContextGate"));
    watch(context.get(), &StateNotifierBase::changed);
}

QString RegisterContextGate::setupLocation(const QString& returnTo) {
    return RoutePaths::withReturnTo(RoutePaths::registerSetup, returnTo);
}

GateDecision RegisterContextGate::decide(const PosBootstrapState& state, const QString& returnTo,
                                         std::function<void()> retry, bool pageOnError) {
    if (state.isLoading()) return GateDecision::loading();
    if (state.hasError()) {
        if (pageOnError) return GateDecision::show();
        return GateDecision::error(state.errorMessage(), std::move(retry));
    }
    const PosContextValidation validation = contextValidation(*state.value());
    if (validation.isValid()) return GateDecision::show();
    const QString location = setupLocation(returnTo);
    return GateDecision::redirect(location, [validation, location](QWidget* parent) {
        return buildSetupNeeded(validation, location, parent);
    });
}

// --- EmployeeRequiredGate ---

EmployeeRequiredGate::EmployeeRequiredGate(std::shared_ptr<EmployeeSessionController> employees,
                                           PageFactory page, QWidget* parent)
    : AccessGate(
          [weak = std::weak_ptr<EmployeeSessionController>(employees)]() {
              const std::shared_ptr<EmployeeSessionController> source = weak.lock();
              if (!source) return GateDecision::loading();
              return decide(source->state(), [weak] { reloadEmployee(weak); });
          },
          std::move(page), parent) {
    setObjectName(QStringLiteral("EmployeeRequiredGate"));
    watch(employees.get(), &StateNotifierBase::changed);
}

GateDecision EmployeeRequiredGate::decide(const ActiveEmployeeState& state, std::function<void()> retry) {
    if (state.isLoading()) return GateDecision::loading();
    if (state.hasError()) return GateDecision::error(state.errorMessage(), std::move(retry));
    if (!state.value().value_or(std::nullopt)) return GateDecision::redirect(RoutePaths::employeeSelection);
    return GateDecision::show();
}

// --- ShiftRequiredGate ---

ShiftRequiredGate::ShiftRequiredGate(Sources sources, QString returnTo, PageFactory page, QWidget* parent)
    : AccessGate(
          [sources, returnTo]() {
              std::weak_ptr<PosBootstrapController> weak = sources.context;
              return decide(sources.employees->state(), sources.context->state(), sources.shift->state(),
                            returnTo, [weak] { reloadContext(weak); });
          },
          std::move(page), parent),
      _sources(std::move(sources)) {
    setObjectName(QStringLiteral("ShiftRequiredGate"));
    // The gate's own re-decision runs first (connected first), then the page's appearance is read.
    for (StateNotifierBase* source : std::initializer_list<StateNotifierBase*>{
             _sources.employees.get(), _sources.context.get(), _sources.shift.get()}) {
        watch(source, &StateNotifierBase::changed);
        connect(source, &StateNotifierBase::changed, this, &ShiftRequiredGate::followSellingPage);
    }
    followSellingPage();
}

ShiftRequiredGate::~ShiftRequiredGate() {
    if (_syncing && _sources.periodicSync) _sources.periodicSync->sellingScreenHidden();
}

QString ShiftRequiredGate::shiftLocation(const QString& returnTo) {
    return RoutePaths::withReturnTo(RoutePaths::shift, returnTo);
}

GateDecision ShiftRequiredGate::decide(const ActiveEmployeeState& employee, const PosBootstrapState& context,
                                       const ShiftState& shift, const QString& returnTo,
                                       std::function<void()> retryContext) {
    if (std::optional<GateDecision> first = decideEmployeeFirst(employee)) return *first;
    if (context.isLoading()) return GateDecision::loading();
    if (context.hasError()) return GateDecision::error(context.errorMessage(), std::move(retryContext));
    if (ShiftGuard::canSell(context.value()->offlineSettings.requireShift, shift))
        return GateDecision::show();
    return GateDecision::redirect(shiftLocation(returnTo));
}

void ShiftRequiredGate::followSellingPage() {
    const bool selling = shownKind() == GateDecision::Kind::show;
    if (selling == _syncing || !_sources.periodicSync) return;
    _syncing = selling;
    if (selling) {
        _sources.periodicSync->sellingScreenShown();
    } else {
        _sources.periodicSync->sellingScreenHidden();
    }
}

// --- ShiftPermissionGate ---

ShiftPermissionGate::ShiftPermissionGate(std::shared_ptr<EmployeeSessionController> employees,
                                         std::shared_ptr<ShiftStatusController> shift, PageFactory page,
                                         QWidget* parent)
    : AccessGate(
          [employees = std::weak_ptr<EmployeeSessionController>(employees),
           shift = std::weak_ptr<ShiftStatusController>(shift)]() {
              const std::shared_ptr<EmployeeSessionController> active = employees.lock();
              const std::shared_ptr<ShiftStatusController> current = shift.lock();
              if (!active || !current) return GateDecision::loading();
              return decide(active->state(), current->state());
          },
          std::move(page), parent) {
    setObjectName(QStringLiteral("ShiftPermissionGate"));
    watch(employees.get(), &StateNotifierBase::changed);
    watch(shift.get(), &StateNotifierBase::changed);
}

GateDecision ShiftPermissionGate::decide(const ActiveEmployeeState& employee, const ShiftState& shift) {
    if (std::optional<GateDecision> first = decideEmployeeFirst(employee)) return *first;
    const Employee active = *employee.value().value_or(std::nullopt);
    const bool open = shift.isOpen();
    if (employeeMayChangeShift(active, open)) return GateDecision::show();
    return GateDecision::denied([open](QWidget* parent) { return buildLockCard(open, parent); });
}

QWidget* ShiftPermissionGate::buildLockCard(bool shiftOpen, QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("ShiftPermissionLock"));
    QFrame* card = centredCard(page, 460);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    auto* lock = new QLabel(card);
    lock->setPixmap(AppIcons::glyph(AppGlyph::lock, QColor::fromRgb(AppColors::error)).pixmap(48, 48));
    lock->setAlignment(Qt::AlignCenter);
    layout->addWidget(lock);
    auto* title = new QLabel(RouteGateTexts(page).shiftPermissionRequired(), card);
    title->setObjectName(QStringLiteral("ShiftPermissionTitle"));
    title->setAlignment(Qt::AlignCenter);
    AppTheme::setTextRole(title, AppTheme::TextRole::titleLarge);
    layout->addWidget(title);
    auto* text = new QLabel(
        shiftOpen ? RouteGateTexts(page).cannotCloseShift() : RouteGateTexts(page).cannotOpenShift(), card);
    text->setObjectName(QStringLiteral("ShiftPermissionText"));
    text->setProperty("role", "secondary");
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(text);
    QPointer<QWidget> from(page);
    auto* back = new AppButton(
        RouteGateTexts(page).backToDashboard(),
        [from] {
            if (!from) return;
            if (RouterView* router = RouterView::of(from)) router->go(RoutePaths::dashboard);
        },
        AppButtonVariant::primary, AppButtonSize::medium, card);
    back->setObjectName(QStringLiteral("ShiftPermissionBack"));
    layout->addWidget(back);
    return framedGateView(page, parent);
}

} // namespace tpos
