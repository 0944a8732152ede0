#pragma once

#include "features/invoices/application/receipt_card_content.h"

#include <QFrame>
#include <QImage>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace tpos {

// One tender line of the on-screen receipt: the tender and its amount, then, when given, the cash
// received, the change, the card's last four digits and the note, each on a row of its own.
class PaymentLineRow : public QWidget {
    Q_OBJECT
public:
    PaymentLineRow(const ReceiptPaymentLine& line, const QString& languageCode, QWidget* parent = nullptr);
};

// The on-screen receipt of one committed sale, read the way the printed receipt reads: logo and
// store name, the order block, time, date and cashier, the ruled table of lines, the sums, the net
// payable box, the amount in Arabic words, the tenders, a closing line and the status badge. It
// holds no state: it draws what it is given, in the language of its parent.
class InvoicePreview : public QFrame {
    Q_OBJECT
public:
    // `statusBadge` (optional) is placed at the foot of the card.
    InvoicePreview(const ReceiptCardContent& content, QWidget* statusBadge, QWidget* parent);

    // The logo image, once loaded; a null image keeps the storefront mark.
    void setLogo(const QImage& logo);

    // The information strip's three texts and the order block's customer line, for tests.
    static QString customerLine(const ReceiptCardContent& content, const QString& languageCode);
    static QString cashierShown(const ReceiptCardContent& content, const QString& languageCode);
    // The logo block shows the store's image (not the storefront mark).
    bool showsLogoImage() const { return _logoShown; }

private:
    void addLogo(const ReceiptCardContent& content, QVBoxLayout* column);
    void addTenderLines(const ReceiptCardContent& content, const QString& language, QVBoxLayout* column);

    QLabel* _logo = nullptr;
    bool _logoShown = false;
};

} // namespace tpos
