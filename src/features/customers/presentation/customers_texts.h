#pragma once

#include "shared/ui/widgets/screen_texts.h"

namespace tpos {

// The customers page's own texts (its shared words are AppLocalizations getters).
class CustomersTexts : public ScreenTexts {
public:
    using ScreenTexts::ScreenTexts;

    QString search() const { return screen("customersSearch"); }
    QString noMatch() const { return screen("customersNoMatch"); }
    QString synced(const QString& sent, const QString& received) const {
        return screen("customersSynced")
            .replace(QStringLiteral("{sent}"), sent)
            .replace(QStringLiteral("{received}"), received);
    }
    QString syncFailed() const { return screen("customersSyncFailed"); }
    QString phoneRequired() const { return screen("customersPhoneRequired"); }
    // Another customer has the phone typed while editing one: refused.
    QString phoneTaken(const QString& name) const {
        return screen("customersPhoneTaken").replace(QStringLiteral("{name}"), name);
    }
    // A new customer's phone is a stored customer's: the save goes to that customer.
    QString phoneMatched(const QString& name) const {
        return screen("customersPhoneMatched").replace(QStringLiteral("{name}"), name);
    }
};

} // namespace tpos
