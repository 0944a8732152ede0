#pragma once

#include "shared/ui/widgets/screen_texts.h"

namespace tpos {

// The payment methods page's texts, in the language of a widget's tree or of a code.
class PaymentMethodsTexts : public ScreenTexts {
public:
    using ScreenTexts::ScreenTexts;

    QString title() const { return screen("payMethodsTitle"); }
    QString note() const { return screen("payMethodsNote"); }
    QString added() const { return screen("payMethodsAdded"); }
    QString needInternet() const { return screen("payMethodsNeedInternet"); }
    QString createdRefreshLater() const { return screen("payMethodsCreatedRefreshLater"); }
};

} // namespace tpos
