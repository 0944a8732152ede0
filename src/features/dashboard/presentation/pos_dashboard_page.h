#pragma once

#include "features/dashboard/application/dashboard_data.h"
#include "features/staff/models/employee.h"

#include <QWidget>
#include <memory>
#include <optional>

class QGridLayout;
class QVBoxLayout;

namespace tpos {

class EmployeeSessionController;
class PosBootstrapController;
class ShiftStatusController;

// "/dashboard", the terminal's home page: a greeting for the active employee, the state of the
// shift, four sales figures of the shift from the invoices stored here, the operations waiting for
// synchronisation, and quick actions to the main pages.
class PosDashboardPage : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<EmployeeSessionController> activeEmployee;
        std::shared_ptr<PosBootstrapController> context;
        std::shared_ptr<ShiftStatusController> shift;
        std::shared_ptr<DashboardDataController> data;
    };

    explicit PosDashboardPage(Services services, QWidget* parent = nullptr);

    // Figure tiles in a row for the width available: 4 from 900, 2 from 560, else 1.
    static int tilesPerRow(int width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void relayoutTiles();
    QWidget* buildHeader(const QString& name);
    // Only the actions whose route lets the employee in (its record in the router's table).
    QWidget* buildQuickActions(int pending, bool shiftOpen, bool hasContext,
                               const std::optional<Employee>& employee);
    QWidget* buildInformation(const QString& name, int pending);

    Services _s;
    QVBoxLayout* _column = nullptr;
    QGridLayout* _tiles = nullptr;
    QList<QWidget*> _tileWidgets;
    int _perRow = 0;
    bool _leaving = false;
};

} // namespace tpos
