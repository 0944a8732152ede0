#include "features/payments/models/payment_method_codes.h"

#include "features/payments/models/payment_state_machine.h"
#include "features/payments/models/pos_payment_device.h"
#include "features/payments/models/pos_payment_method.h"

#include "core/localization/translation_table.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace tpos;

// Every standard method has a name of its own on screens and on paper in both languages, read from
// the translation table (a missing key would show the key itself).
TEST(PaymentMethods, EveryStandardMethodIsNamedInBothLanguages) {
    QStringList codes;
    for (const StandardPaymentMethod& method : PaymentMethods::standard()) {
        codes << method.code;
        QSet<QString> names;
        for (const char* language : {"ar", "en"}) {
            const QString name = PaymentMethods::nameOf(method.code, QString::fromLatin1(language));
            EXPECT_FALSE(name.trimmed().isEmpty()) << method.code.toStdString() << " " << language;
            EXPECT_NE(name, QString::fromLatin1(method.nameKey))
                << method.code.toStdString() << ": no row for its name";
            names.insert(name);
            EXPECT_FALSE(PaymentMethods::paperNameOf(method.code, QString::fromLatin1(language)).isEmpty());
        }
        EXPECT_EQ(names.size(), 2) << method.code.toStdString() << ": the Arabic name is not the English one";
    }
    EXPECT_EQ(codes, (QStringList{"cash", "knet", "card", "other", "mixed"}));
}

TEST(PaymentMethods, NamesKindsAndListsComeFromTheOneTable) {
    struct Name {
        const char* code;
        const char* english;
        const char* arabic;
        PaymentKind kind;
    };
    for (const Name& n :
         {Name{"cash", "Cash", "نقدي", PaymentKind::cash}, Name{"knet", "KNET", "كي نت", PaymentKind::card},
          Name{"card", "Card", "بطاقة", PaymentKind::card},
          Name{"other", "Other", "أخرى", PaymentKind::other},
          Name{"mixed", "Mixed payment", "دفع مختلط", PaymentKind::mixed},
          Name{" Cash ", "Cash", "نقدي", PaymentKind::cash},
          Name{"voucher", "voucher", "voucher", PaymentKind::other}}) {
        EXPECT_EQ(PaymentMethods::nameOf(QString::fromUtf8(n.code), "en"), QString::fromUtf8(n.english))
            << n.code;
        EXPECT_EQ(PaymentMethods::nameOf(QString::fromUtf8(n.code), "ar"), QString::fromUtf8(n.arabic))
            << n.code;
        EXPECT_EQ(PaymentMethods::kindOf(QString::fromUtf8(n.code)), n.kind) << n.code;
    }
    // Paper keeps its own block's words.
    EXPECT_EQ(PaymentMethods::paperNameOf(QStringLiteral("mixed"), "ar"), "مختلط");
    EXPECT_EQ(PaymentMethods::paperNameOf(QStringLiteral("mixed"), "en"), "Mixed");
    EXPECT_EQ(PaymentMethods::paperNameOf(QStringLiteral("voucher"), "en"), "voucher");

    QStringList system;
    QStringList changes;
    for (const StandardPaymentMethod& method : PaymentMethods::standard()) {
        if (method.system) system << method.code;
        if (method.changeChoice) changes << method.code;
    }
    EXPECT_EQ(system, (QStringList{"cash", "knet", "card"}));
    EXPECT_EQ(changes, (QStringList{"cash", "knet", "card", "other"}));
    EXPECT_TRUE(PaymentMethods::isStandard(QStringLiteral("MIXED")));
    EXPECT_FALSE(PaymentMethods::isStandard(QStringLiteral("knet_manual")));
    EXPECT_EQ(PaymentMethods::standardOf(QStringLiteral("gift")), nullptr);
}

// A register's own method (a code the table does not hold) is of the kind its record gives: a card
// method that the back-office adds is one a terminal takes and one counted with the cards, as KNET
// is. A standard code keeps the table's kind whatever its record says.
TEST(PaymentMethods, ARegistersOwnMethodsAreOfTheKindTheirRecordsGive) {
    const std::vector<PosPaymentMethod> methods = PosPaymentMethod::listOf(Json::parse(R"([
        {"code": "cash", "name_ar": "نقدي", "name_en": "Cash"},
        {"code": "bank_card", "name_ar": "بطاقة البنك", "name_en": "Bank card", "kind": "card"},
        {"code": "Amex", "kind": " CARD "},
        {"code": "talabat", "name_en": "Talabat"},
        {"code": "cash_usd", "is_cash": true},
        {"code": "card", "kind": "cash"},
        {"code": "old_card", "kind": "card", "is_active": false},
        {"name_en": "no code", "kind": "card"}
    ])"));
    struct Case {
        const char* code;
        PaymentKind kind;
        bool withCards;
    };
    for (const Case& c :
         {Case{"bank_card", PaymentKind::card, true}, Case{" BANK_CARD ", PaymentKind::card, true},
          Case{"amex", PaymentKind::card, true}, Case{"old_card", PaymentKind::card, true},
          Case{"talabat", PaymentKind::other, false}, Case{"cash_usd", PaymentKind::cash, false},
          Case{"card", PaymentKind::card, true}, Case{"knet", PaymentKind::card, true},
          Case{"other", PaymentKind::other, true}, Case{"cash", PaymentKind::cash, false},
          Case{"mixed", PaymentKind::mixed, false}, Case{"voucher", PaymentKind::other, false}}) {
        const QString code = QString::fromLatin1(c.code);
        EXPECT_EQ(PaymentMethods::kindOf(code, methods), c.kind) << c.code;
        EXPECT_EQ(PaymentMethods::countedWithCards(code, methods), c.withCards) << c.code;
    }
    EXPECT_EQ(PaymentMethods::cardMethods(methods), (QStringList{"knet", "card", "bank_card", "amex"}))
        << "an inactive method is offered nowhere";
    EXPECT_EQ(PaymentMethods::cardMethods({}), (QStringList{"knet", "card"}));
    EXPECT_EQ(PaymentMethods::kindOf(QStringLiteral("bank_card"), {}), PaymentKind::other);
}

// A register's own card method is known by the code its sales carry, which is not always its record's
// code as written: "Apple Pay" is sold as "apple_pay", "visa" as "card", "apple-pay" as "other". Every
// method a terminal is offered for can be kept on a terminal, and a sale of it is a card payment.
TEST(PaymentMethods, ARegistersOwnCardMethodIsKnownByTheCodeItsSalesCarry) {
    const std::vector<PosPaymentMethod> methods = PosPaymentMethod::listOf(Json::parse(R"([
        {"code": "Apple Pay", "name_en": "Apple Pay", "name_ar": "آبل باي", "kind": "card"},
        {"code": "visa", "name_en": "Visa", "kind": "card"},
        {"code": "apple-pay", "kind": "card"},
        {"code": "MADA", "name_en": "Mada", "kind": "card"}
    ])"));
    const QStringList offered = PaymentMethods::cardMethods(methods);
    EXPECT_EQ(offered, (QStringList{"knet", "card", "apple_pay", "mada"}))
        << "one box per code a sale can carry: " << offered.join(", ").toStdString();
    const QSet<QString> linkable =
        PosPaymentDevice::linkableMethods(QSet<QString>(offered.begin(), offered.end()));
    EXPECT_EQ(linkable.size(), offered.size()) << "a box that is offered is kept when the device is saved";
    const struct {
        const char* recordCode;
        const char* soldAs;
        const char* english;
    } cases[] = {{"Apple Pay", "apple_pay", "Apple Pay"}, {"MADA", "mada", "Mada"}, {"visa", "card", "Card"}};
    for (const auto& c : cases) {
        const QString sold = PaymentStateMachine::normalizeMethod(QString::fromLatin1(c.recordCode));
        EXPECT_EQ(sold, QString::fromLatin1(c.soldAs)) << c.recordCode;
        EXPECT_EQ(PaymentMethods::kindOf(sold, methods), PaymentKind::card) << c.recordCode;
        EXPECT_TRUE(PaymentMethods::countedWithCards(sold, methods)) << c.recordCode;
        EXPECT_EQ(PaymentMethods::nameOf(sold, QStringLiteral("en"), methods), QString::fromLatin1(c.english))
            << c.recordCode;
    }
}

// A tender line's own label shows where its script fits the language; a store's own method always
// shows its label, having no other name.
TEST(PaymentMethods, AStoredLabelShowsOnlyInItsOwnScript) {
    struct Case {
        const char* code;
        const char* label;
        const char* language;
        bool fits;
    };
    for (const Case& c : {Case{"card", "Visa", "en", true}, Case{"card", "فيزا", "en", false},
                          Case{"card", "فيزا", "ar", true}, Case{"card", "Visa", "ar", false},
                          Case{"card", "Visa", "both", true}, Case{"cash", "  ", "en", false},
                          Case{"gift", "بطاقة هدية", "en", true}}) {
        EXPECT_EQ(PaymentMethods::storedLabelFits(QString::fromUtf8(c.code), QString::fromUtf8(c.label),
                                                  QString::fromUtf8(c.language)),
                  c.fits)
            << c.code << " " << c.label << " " << c.language;
    }
}
