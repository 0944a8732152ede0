#pragma once

#include "features/payments/models/payment_device_transaction.h"
#include "shared/ui/widgets/bidi_text.h"
#include "shared/ui/widgets/screen_texts.h"

#include <exception>

namespace tpos {

// The payment devices page's texts, in the language of a widget's tree or of a code.
class PaymentDevicesTexts : public ScreenTexts {
public:
    using ScreenTexts::ScreenTexts;

    QString title() const { return screen("payDevTitle"); }
    QString header() const { return screen("payDevHeader"); }
    QString headerLine() const { return screen("payDevHeaderLine"); }
    QString scan() const { return screen("payDevScan"); }
    QString add() const { return screen("payDevAdd"); }
    QString scanning() const { return screen("payDevScanning"); }
    QString scanFailed() const { return screen("payDevScanFailed"); }
    QString foundTitle() const { return screen("payDevFoundTitle"); }
    QString foundLine() const { return screen("payDevFoundLine"); }
    QString link() const { return screen("payDevLink"); }
    QString emptyTitle() const { return screen("payDevEmptyTitle"); }
    QString emptyLine() const { return screen("payDevEmptyLine"); }
    QString addManually() const { return screen("payDevAddManually"); }
    QString deleteDevice() const { return screen("payDevDeleteDevice"); }
    QString noMethod() const { return screen("payDevNoMethod"); }
    QString test() const { return screen("payDevTest"); }
    QString edit() const { return screen("payDevEdit"); }
    QString dialogAdd() const { return screen("payDevDialogAdd"); }
    QString dialogEdit() const { return screen("payDevDialogEdit"); }
    QString name() const { return screen("payDevName"); }
    QString nameRequired() const { return screen("payDevNameRequired"); }
    QString host() const { return screen("payDevHost"); }
    QString protocol() const { return screen("payDevProtocol"); }
    QString port() const { return screen("payDevPort"); }
    QString portInvalid() const { return screen("payDevPortInvalid"); }
    QString hostRequired() const { return screen("payDevHostRequired"); }
    QString hostInvalid() const { return screen("payDevHostInvalid"); }
    QString protocolInvalid() const { return screen("payDevProtocolInvalid"); }
    QString notAllowed() const { return screen("payDevNotAllowed"); }
    // A found address's name, by the port it answered on.
    QString scanLabel(int port) const {
        if (port == 443 || port == 8443) return screen("payDevScanSecure");
        if (port == 8080) return screen("payDevScanWeb");
        return screen("payDevScanPlain");
    }
    QString basePath() const { return screen("payDevBasePath"); }
    QString token() const { return screen("payDevToken"); }
    QString linkedMethods() const { return screen("payDevLinkedMethods"); }
    QString testConnection() const { return screen("payDevTestConnection"); }
    QString authority() const { return screen("payDevAuthority"); }
    QString authorityHint() const { return screen("payDevAuthorityHint"); }
    QString authorityInvalid() const { return screen("payDevAuthorityInvalid"); }
    QString authoritySet() const { return screen("payDevAuthoritySet"); }
    QString clearTokenTitle() const { return screen("payDevClearTokenTitle"); }
    QString clearTokenMessage() const { return screen("payDevClearTokenMessage"); }
    QString sendAnyway() const { return screen("payDevSendAnyway"); }
    QString saved() const { return screen("payDevSaved"); }
    QString saveFailed() const { return screen("payDevSaveFailed"); }
    QString deleteTitle() const { return screen("payDevDeleteTitle"); }
    QString deleteMessage(const QString& name) const { return screen("payDevDeleteMessage", "{name}", name); }
    QString deleteConfirm() const { return screen("payDevDeleteConfirm"); }
    // Why a set-up or an address was refused: the refusals the page knows in its language, any
    // other failure's text in its own direction.
    QString failure(const std::exception& error) const;
    // What a connection test found; the bridge's own answer reads in its own direction.
    QString probeOutcome(const PaymentDeviceProbeResult& result) const {
        if (result.ok) return screen("payDevTestSucceeded");
        if (result.timeLimitSeconds) {
            return screen("payDevTestFailed") +
                   screen("payDevTestTimedOut", "{seconds}", QString::number(*result.timeLimitSeconds));
        }
        return screen("payDevTestFailed") +
               ownDirectionIsland(result.reasonText ? result.reasonText->in(languageCode()) : result.reason);
    }
};

} // namespace tpos
