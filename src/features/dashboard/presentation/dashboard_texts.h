#pragma once

#include "shared/ui/widgets/screen_texts.h"

namespace tpos {

// The texts of the dashboard, from the table's "Dashboard" block.
class DashboardTexts : public ScreenTexts {
public:
    using ScreenTexts::ScreenTexts;

    // "Welcome, Sara".
    QString welcome(const QString& name) const { return screen("dashboardWelcome", "{name}", name); }
    QString summary() const { return screen("dashboardSummary"); }
};

} // namespace tpos
