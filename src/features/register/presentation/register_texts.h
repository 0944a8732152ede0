#pragma once

#include "shared/ui/widgets/screen_texts.h"

namespace tpos {

// The texts of the register set-up page (the current context, the register list, the automatic
// set-up), from the table's "Register set-up" block.
class RegisterTexts : public ScreenTexts {
public:
    using ScreenTexts::ScreenTexts;

    // A register without a name or code: "Register 7".
    QString numberedRegister(const QString& id) const { return screen("registerNumbered", "{id}", id); }
    // A register's id line: "ID: 3 • R-1".
    QString idLine(const QString& value) const { return screen("registerIdLine", "{id}", value); }
    QString contextReady() const { return screen("registerContextReady"); }
    QString unableToVerifyAssignment() const { return screen("registerUnableToVerifyAssignment"); }
    QString setupIncomplete() const { return screen("registerSetupIncomplete"); }
    QString unableToSelect() const { return screen("registerUnableToSelect"); }
    QString unableToCreateAutomatically() const { return screen("registerUnableToCreateAutomatically"); }
    QString listLoadFailed() const { return screen("registerListLoadFailed"); }
    QString noActiveRegisters() const { return screen("registerNoActiveRegisters"); }
    QString canCreateWithPermission() const { return screen("registerCanCreateWithPermission"); }
    QString createAutomatically() const { return screen("registerCreateAutomatically"); }
    QString selectThisDevicesRegister() const { return screen("registerSelectThisDevicesRegister"); }
};

} // namespace tpos
