#pragma once

#include "shared/ui/widgets/screen_texts.h"

namespace tpos {

// The texts of the sign-in page, from the table's "Sign-in" block. The phone label and the sign-in
// word are shared keys (AppLocalizations).
class LoginTexts : public ScreenTexts {
public:
    using ScreenTexts::ScreenTexts;

    QString subtitle() const { return screen("loginSubtitle"); }
    QString storeAccountPassword() const { return screen("storeAccountPassword"); }
    QString showPassword() const { return screen("showPassword"); }
    QString hidePassword() const { return screen("hidePassword"); }
    QString offlineNotice() const { return screen("loginOfflineNotice"); }
    QString checkingAccountAndStore() const { return screen("checkingAccountAndStore"); }
    QString verifiedPreparingPosData() const { return screen("verifiedPreparingPosData"); }
    QString serverUnavailableOpeningLocalData() const { return screen("serverUnavailableOpeningLocalData"); }
};

} // namespace tpos
