#include "features/pos/presentation/pos_entry_page.h"

#include "core/utils/detached_task.h"
#include "features/pos/presentation/selling_texts.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "features/shift/application/shift_status_controller.h"
#include "features/staff/application/employee_session_controller.h"
#include "shared/ui/router/route_paths.h"
#include "shared/ui/router/router_view.h"
#include "shared/ui/widgets/app_error.h"
#include "shared/ui/widgets/app_loading.h"
#include "shared/ui/widgets/pos_scaffold.h"

#include <QVBoxLayout>

namespace tpos {

PosEntryPage::PosEntryPage(Services services, QWidget* parent) : QWidget(parent), _s(std::move(services)) {
    setObjectName(QStringLiteral("PosEntryPage"));
    _root = new QVBoxLayout(this);
    _root->setContentsMargins(0, 0, 0, 0);
    if (!_s.navigate)
        _s.navigate = [](QWidget* from, const QString& location) {
            RouterView::goAfterFrame(from, location);
        };
    for (StateNotifierBase* source :
         {static_cast<StateNotifierBase*>(_s.activeEmployee.get()),
          static_cast<StateNotifierBase*>(_s.context.get()), static_cast<StateNotifierBase*>(_s.shift.get())})
        connect(source, &StateNotifierBase::changed, this, [this] { refresh(); });
    refresh();
}

QString PosEntryPage::destination(const PosBootstrap& context, const ShiftState& shift) {
    const QString selling =
        context.posMode == PosMode::restaurantCafe ? RoutePaths::restaurant : RoutePaths::retail;
    if (context.offlineSettings.requireShift && !shift.isOpen())
        return RoutePaths::withReturnTo(RoutePaths::shift, selling);
    return selling;
}

void PosEntryPage::show(QWidget* body) {
    if (_shown) _shown->deleteLater();
    _shown = new PosScaffold(body, nullptr, {}, this);
    _root->addWidget(_shown);
}

void PosEntryPage::refresh() {
    if (_leaving) return;
    const SellingTexts texts(this);
    const ActiveEmployeeState& employee = _s.activeEmployee->state();
    if (employee.hasError()) {
        show(new AppError(employee.errorMessage()));
        return;
    }
    if (employee.isLoading()) {
        show(new AppLoading(texts.common().loading()));
        return;
    }
    if (!_s.activeEmployee->current()) {
        _leaving = true;
        show(new AppLoading(texts.common().loading()));
        _s.navigate(this, RoutePaths::employeeSelection);
        return;
    }
    const PosBootstrapState& context = _s.context->state();
    if (context.kind() == PosBootstrapState::Kind::error) {
        std::shared_ptr<PosBootstrapController> controller = _s.context;
        show(new AppError(context.errorMessage(), [controller] {
            runDetached(QStringLiteral("pos.reloadContext"), [controller] { return controller->build(); });
        }));
        return;
    }
    if (context.kind() != PosBootstrapState::Kind::data) {
        show(new AppLoading(texts.common().loading()));
        return;
    }
    _leaving = true;
    show(new AppLoading(texts.common().loading()));
    _s.navigate(this, destination(*context.value(), _s.shift->state()));
}

} // namespace tpos
