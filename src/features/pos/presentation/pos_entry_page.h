#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class QVBoxLayout;

namespace tpos {

class EmployeeSessionController;
class PosBootstrapController;
class ShiftStatusController;
struct PosBootstrap;
struct ShiftState;

// "/pos": shows nothing of its own. Once the active employee, the register context and the shift
// are known it goes to the selling screen of the register's mode, or to the shift page first when
// the register requires an open shift and none is open.
class PosEntryPage : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<EmployeeSessionController> activeEmployee;
        std::shared_ptr<PosBootstrapController> context;
        std::shared_ptr<ShiftStatusController> shift;
        // Goes to a location after the current frame; by default through the router.
        std::function<void(QWidget*, const QString&)> navigate;
    };
    explicit PosEntryPage(Services services, QWidget* parent = nullptr);

    // "/pos/restaurant" or "/pos/retail", or the shift page returning there.
    static QString destination(const PosBootstrap& context, const ShiftState& shift);

private:
    void refresh();
    void show(QWidget* body);

    Services _s;
    QVBoxLayout* _root = nullptr;
    QWidget* _shown = nullptr;
    bool _leaving = false;
};

} // namespace tpos
