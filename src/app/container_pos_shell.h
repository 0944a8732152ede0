#pragma once

#include "core/utils/provider_container.h"
#include "shared/ui/widgets/pos_shell.h"

namespace tpos {

// The shell of the root view: reads the session, the active employee, the register context and
// the connectivity monitor from the container when first asked, and follows their changes.
class ContainerPosShell : public PosShell {
    Q_OBJECT
public:
    explicit ContainerPosShell(ProviderContainer& container, QObject* parent = nullptr);

    bool signedIn() const override;
    std::optional<Employee> activeEmployee() const override;
    bool tracksInventory() const override;
    bool shiftOpen() const override;
    bool online() const override;
    SidebarCollapsedNotifier& sidebar() override;

private:
    void watch(QObject* source) const;

    ProviderContainer& _container;
    mutable QList<QObject*> _watched;
};

} // namespace tpos
