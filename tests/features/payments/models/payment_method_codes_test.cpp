#include "features/payments/models/payment_method_codes.h"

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
    EXPECT_EQ(PaymentMethods::terminalMethods(), (QStringList{"knet", "card"}))
        << "what a payment device takes";
    EXPECT_TRUE(PaymentMethods::isStandard(QStringLiteral("MIXED")));
    EXPECT_FALSE(PaymentMethods::isStandard(QStringLiteral("knet_manual")));
    EXPECT_EQ(PaymentMethods::standardOf(QStringLiteral("gift")), nullptr);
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
