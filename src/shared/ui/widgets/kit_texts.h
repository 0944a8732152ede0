#pragma once

#include "shared/ui/widgets/screen_texts.h"

namespace tpos {

// The texts of the screen toolkit's own widgets (top bar, side navigation, keypad, PDF preview,
// runtime badge, split layout) and of the router's pages (page not found, permission denied), from
// the table's "Screen kit" block. Common words (save, cancel, confirm...) are AppLocalizations'.
class KitTexts : public ScreenTexts {
public:
    using ScreenTexts::ScreenTexts;

    QString back() const { return screen("kitBack"); }
    QString backspace() const { return screen("kitBackspace"); }
    // The text keyboard's own keys, in the screen's language whichever letters it shows.
    QString keyboardDone() const { return screen("kitKeyboardDone"); }
    QString keyboardSpace() const { return screen("kitKeyboardSpace"); }
    QString keyboardClearAll() const { return screen("kitKeyboardClearAll"); }
    QString print() const { return screen("kitPrint"); }
    QString couldNotPrint() const { return screen("kitCouldNotPrint"); }
    QString fileSaved() const { return screen("kitFileSaved"); }
    QString couldNotSaveFile() const { return screen("kitCouldNotSaveFile"); }
    QString appCountryLabel() const { return screen("kitAppCountryLabel"); }
    QString appCountry() const { return screen("kitAppCountry"); }
    QString paymentDevices() const { return screen("kitPaymentDevices"); }
    QString paymentMethods() const { return screen("kitPaymentMethods"); }
    QString signOut() const { return screen("kitSignOut"); }
    QString viewCart() const { return screen("kitViewCart"); }
    QString pageNotFound() const { return screen("kitPageNotFound"); }
    QString pageNotFoundHint() const { return screen("kitPageNotFoundHint"); }
    QString backToStart() const { return screen("kitBackToStart"); }
    // The notice board's "OK": the person has read what it says.
    QString noticeSeen() const { return screen("kitNoticeSeen"); }
    QString noPermissionForPage() const { return screen("noPermissionForPage"); }
    QString askManagerForPermission() const { return screen("askManagerForPermission"); }
};

} // namespace tpos
