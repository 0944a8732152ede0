#pragma once

#include "core/localization/app_localizations.h"
#include "shared/ui/widgets/screen_texts.h"

#include <QString>

class QWidget;

namespace tpos {

// The texts of the website-order panel, from the table's "Website order panel" block, in the
// language of a widget's tree or of a language code. Common words come from `common()`.
class OnlineOrderTexts : public ScreenTexts {
public:
    explicit OnlineOrderTexts(const QWidget* context) : ScreenTexts(context), _common(languageCode()) {}
    explicit OnlineOrderTexts(QString languageCode) : ScreenTexts(languageCode), _common(languageCode) {}

    bool arabic() const { return isArabic(); }
    // The common words (total...).
    const AppLocalizations& common() const { return _common; }

    QString websiteSource() const { return screen("onlineOrderWebsiteSource"); }
    QString readOnlyOrder() const { return screen("onlineOrderReadOnly"); }
    QString customerDetails() const { return screen("onlineOrderCustomerDetails"); }
    QString orderName() const { return screen("onlineOrderName"); }
    QString orderPhone() const { return screen("onlineOrderPhone"); }
    QString orderEmail() const { return screen("onlineOrderEmail"); }
    QString orderCivilId() const { return screen("onlineOrderCivilId"); }
    QString orderAddress() const { return screen("onlineOrderAddress"); }
    QString orderTable() const { return screen("onlineOrderTable"); }
    QString orderItems() const { return screen("onlineOrderItems"); }
    QString orderItemNote() const { return screen("onlineOrderItemNote"); }
    QString orderNote() const { return screen("onlineOrderNote"); }
    QString orderDeliveryNote() const { return screen("onlineOrderDeliveryNote"); }
    QString rejectOrder() const { return screen("onlineOrderReject"); }
    QString acceptOrder() const { return screen("onlineOrderAccept"); }
    QString orderAccepted() const { return screen("onlineOrderAccepted"); }
    QString orderAcceptFailed() const { return screen("onlineOrderAcceptFailed"); }
    QString rejectOrderTitle() const { return screen("onlineOrderRejectTitle"); }
    QString rejectOrderMessage() const { return screen("onlineOrderRejectMessage"); }
    QString goBack() const { return screen("onlineOrderGoBack"); }
    QString orderRejected() const { return screen("onlineOrderRejected"); }
    QString orderRejectFailed() const { return screen("onlineOrderRejectFailed"); }

private:
    AppLocalizations _common;
};

} // namespace tpos
