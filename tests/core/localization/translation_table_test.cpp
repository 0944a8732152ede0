#include "core/localization/translation_table.h"
#include "test_source_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

using namespace tpos;

namespace {
const QHash<QString, QString>& arabicTable() {
    return *TranslationTable::language("ar");
}
const QHash<QString, QString>& englishTable() {
    return *TranslationTable::language("en");
}
} // namespace

TEST(TranslationTable, HoldsEveryKeyOnceWithATextInBothLanguages) {
    const QStringList keys = TranslationTable::keys();
    ASSERT_FALSE(keys.isEmpty());
    QSet<QString> distinct;
    for (const QString& key : keys) {
        EXPECT_FALSE(distinct.contains(key)) << "a key appears twice: " << key.toStdString();
        distinct.insert(key);
    }

    EXPECT_EQ(TranslationTable::languageCodes(), (QStringList{"ar", "en"}));
    ASSERT_NE(TranslationTable::language("ar"), nullptr);
    ASSERT_NE(TranslationTable::language("en"), nullptr);
    EXPECT_EQ(TranslationTable::language("fr"), nullptr);
    EXPECT_EQ(TranslationTable::language("AR"), nullptr) << "language codes are compared exactly";
    for (const auto* table : {&arabicTable(), &englishTable()})
        EXPECT_EQ(QSet<QString>(table->keyBegin(), table->keyEnd()), distinct) << "the same keys in both";
    for (const QString& key : keys) {
        EXPECT_FALSE(arabicTable().value(key).trimmed().isEmpty())
            << "Arabic text missing for " << key.toStdString();
        EXPECT_FALSE(englishTable().value(key).trimmed().isEmpty())
            << "English text missing for " << key.toStdString();
    }
}

// Every key a getter or a screen names in the sources is in the table, in the right section: a
// misspelt shared key would show the key itself on screen, a misspelt screen key would throw when
// the screen is built.
TEST(TranslationTable, HoldsEveryKeyTheSourcesName) {
    const QStringList sharedKeys = TranslationTable::keys();
    QSet<QString> screenKeys;
    for (const TranslationEntry& entry : TranslationTable::screenEntries())
        screenKeys.insert(QString::fromUtf8(entry.key));
    // t(QStringLiteral("key")), shared("key") and the routes' routeSharedText("key") read the shared
    // section; screen("key"...), screenText("key"...), the printed documents' paperText("key") and a
    // key named for later, screenKey("key"), the screen section.
    const QRegularExpression sharedUse(
        QString::fromLatin1(R"re((?:\bt\(QStringLiteral|\bshared|\brouteSharedText)\("(\w+)")re"));
    const QRegularExpression screenUse(
        QString::fromLatin1(R"re(\b(?:screen|screenText|paperText|screenKey)\("(\w+)")re"));
    const QDir sources(QStringLiteral(TPOS_TEST_SOURCE_DIR "/../src"));
    ASSERT_TRUE(sources.exists()) << sources.path().toStdString();
    int uses = 0;
    QDirIterator files(sources.path(), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        const QString where = sources.relativeFilePath(path);
        for (const auto& match : sharedUse.globalMatch(text)) {
            ++uses;
            EXPECT_TRUE(sharedKeys.contains(match.captured(1)))
                << where.toStdString() << ": no shared key " << match.captured(1).toStdString();
        }
        for (const auto& match : screenUse.globalMatch(text)) {
            ++uses;
            EXPECT_TRUE(screenKeys.contains(match.captured(1)))
                << where.toStdString() << ": no screen text " << match.captured(1).toStdString();
        }
    }
    EXPECT_GT(uses, 0) << "the patterns no longer find the getters";
}

TEST(TranslationTable, KeepsTheGivenTextsExactly) {
    struct Row {
        const char* key;
        const char* english;
        const char* arabic;
    };
    const Row rows[] = {
        {"cash", "Cash", "نقدي"},
        {"knet", "KNET", "كي نت"},
        {"currencySuffix", "KWD", "د.ك"},
        {"phoneLabel", "Phone Number", "رقم الهاتف"},
        {"register", "Register", "نقطة التحصيل"},
        {"posTitle", "Tarvelo POS", "نقطة بيع تارفيلو"},
        {"error", "Error", "حدث خطأ"},
        {"both", "Both", "الكل"},
        {"test_print", "Test print", "تجربة طباعة"},
        {"syncingShort", "Syncing...", "جاري..."},
        {"paperSize", "Paper Size", "مقاس الورق (Paper Size)"}, // Arabic text carrying a Latin gloss
        {"customPaymentMethodHint", "Example: payment link, transfer, or external terminal",
         "مثال: رابط دفع، تحويل، أو terminal خارجي"},
        {"pinLocked", "PIN has been temporarily locked after repeated attempts. Try again later.",
         "تم قفل PIN مؤقتًا بعد محاولات متكررة. حاول لاحقًا."},
        {"cannotVerifyOffline", "Cannot verify this employee offline. Run a full sync first.",
         "لا يمكن التحقق من هذا الموظف دون اتصال. نفّذ مزامنة كاملة أولاً."}, // shadda kept
        {"patchReadyBackground",
         "The update was downloaded in the background and will apply the next time the app opens.",
         "تم تنزيل التحديث في الخلفية وسيُطبّق عند فتح التطبيق في المرة القادمة."},
        {"updateVersionSummary", "Current version: {current}\nLatest version: {latest}",
         "الإصدار الحالي: {current}\nالإصدار الجديد: {latest}"},
        {"otherEmployeeShiftOpenMessage",
         "This shift is open by {name}. Any new invoice will be recorded under the same shift. Do you want "
         "to "
         "continue?",
         "هذه الوردية مفتوحة بواسطة {name}. أي فاتورة جديدة ستُسجل ضمن نفس الوردية. هل تريد المتابعة؟"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(englishTable().value(row.key), QString::fromUtf8(row.english)) << row.key;
        EXPECT_EQ(arabicTable().value(row.key), QString::fromUtf8(row.arabic)) << row.key;
    }
}

TEST(TranslationTable, PlaceholdersAndLineBreaksSitOnlyWhereCallersReplaceThem) {
    // Callers replace "{name}", "{current}", "{latest}" and "{amount}" in these keys only; a stray token
    // elsewhere would reach the screen as is.
    const QHash<QString, QStringList> expected{
        {"otherEmployeeShiftOpenMessage", {"{name}"}},
        {"updateVersionSummary", {"{current}", "{latest}"}},
        {"zeroTotalSale", {"{amount}"}},
    };
    const QRegularExpression token(QStringLiteral("\\{[a-z]+\\}"));
    for (const QString& key : TranslationTable::keys()) {
        for (const auto* table : {&arabicTable(), &englishTable()}) {
            QStringList found;
            for (const auto& match : token.globalMatch(table->value(key)))
                found.append(match.captured());
            EXPECT_EQ(found, expected.value(key)) << key.toStdString();
            EXPECT_EQ(table->value(key).contains('\n'), key == "updateVersionSummary") << key.toStdString();
        }
    }
}

TEST(TranslationTable, ArabicColumnHoldsArabic) {
    // Catches swapped columns: every Arabic text has Arabic letters, except codes that read the same.
    const QSet<QString> sameInBothLanguages{"paperSizeA4", "usb"};
    const QRegularExpression arabicLetter(QStringLiteral("[\\x{0600}-\\x{06FF}]"));
    for (const QString& key : TranslationTable::keys()) {
        const bool hasArabic = arabicTable().value(key).contains(arabicLetter);
        EXPECT_EQ(hasArabic, !sameInBothLanguages.contains(key)) << key.toStdString();
        EXPECT_FALSE(englishTable().value(key).contains(arabicLetter)) << key.toStdString();
    }
}

TEST(TranslationTable, ScreenTextsAreASeparateSectionInBothLanguages) {
    const QStringList shared = TranslationTable::keys();
    const QRegularExpression arabicLetter(QStringLiteral("[\\x{0600}-\\x{06FF}]"));
    QSet<QString> seen;
    for (const TranslationEntry& entry : TranslationTable::screenEntries()) {
        const QString key = QString::fromUtf8(entry.key);
        EXPECT_TRUE(!seen.contains(key)) << "a screen text appears twice: " << entry.key;
        seen.insert(key);
        EXPECT_FALSE(shared.contains(key)) << entry.key << " is also a shared key";
        EXPECT_FALSE(TranslationTable::language("en")->contains(key)) << "t() does not reach " << entry.key;
        EXPECT_FALSE(QString::fromUtf8(entry.english).trimmed().isEmpty())
            << "English text missing for " << entry.key;
        EXPECT_FALSE(QString::fromUtf8(entry.arabic).trimmed().isEmpty())
            << "Arabic text missing for " << entry.key;
        // The PDF error reads in English in both languages; nothing else English holds an Arabic letter.
        if (key != QLatin1String("invoicePdfError"))
            EXPECT_TRUE(QString::fromUtf8(entry.arabic).contains(arabicLetter)) << entry.key;
        EXPECT_FALSE(QString::fromUtf8(entry.english).contains(arabicLetter)) << entry.key;
        EXPECT_EQ(TranslationTable::screenText(entry.key, "en"), QString::fromUtf8(entry.english));
        EXPECT_EQ(TranslationTable::screenText(entry.key, "ar"), QString::fromUtf8(entry.arabic));
    }
    EXPECT_FALSE(seen.isEmpty());
    EXPECT_THROW(TranslationTable::screenText("cash", "en"), std::logic_error) << "a shared key";
}

TEST(TranslationTable, ScreenTextsHoldTheSameFieldsInBothLanguages) {
    // A caller fills "{name}" fields in whichever language it reads; one left out of a translation
    // would drop its value from that language's text, and one misspelt would show as is.
    const QRegularExpression field(QStringLiteral("\\{[a-z]+\\}"));
    const auto fieldsOf = [&field](const char* text) {
        QStringList found;
        for (const auto& match : field.globalMatch(QString::fromUtf8(text)))
            found.append(match.captured());
        found.sort();
        return found;
    };
    for (const TranslationEntry& entry : TranslationTable::screenEntries())
        EXPECT_EQ(fieldsOf(entry.english), fieldsOf(entry.arabic)) << entry.key;
}

// One action, one name; one thing, one word. Ending the employee's session (the side navigation)
// and signing the store account out (settings, the staff pages) are told apart as the staff
// selection tells them apart, and the Arabic shift is always "وردية", never the loanword "شفت".
TEST(TranslationTable, OneNameForEachActionAndOneWordForTheShift) {
    const auto both = [](const char* key) {
        return std::pair{TranslationTable::screenText(key, QStringLiteral("en")),
                         TranslationTable::screenText(key, QStringLiteral("ar"))};
    };
    const auto employeeSession = both("kitSignOut");
    const auto finalSignOut = both("staffFinalSignOutTitle");
    for (const char* storeAccount : {"settingsSignOut", "staffPageSignOut"}) {
        const auto words = both(storeAccount);
        EXPECT_NE(words.first, employeeSession.first) << storeAccount;
        EXPECT_NE(words.second, employeeSession.second) << storeAccount;
        EXPECT_EQ(words, finalSignOut) << storeAccount << ": the staff selection's words";
    }

    const QRegularExpression loanword(
        QStringLiteral("(^|[^\\x{0600}-\\x{06FF}])(ال)?شفت($|[^\\x{0600}-\\x{06FF}])"));
    for (const QString& key : TranslationTable::keys())
        EXPECT_FALSE(arabicTable().value(key).contains(loanword)) << key.toStdString();
    for (const TranslationEntry& entry : TranslationTable::screenEntries())
        EXPECT_FALSE(QString::fromUtf8(entry.arabic).contains(loanword)) << entry.key;
}

// One word for cash: the cash payment method and the cash in the drawer read "نقدي" / "نقدًا" /
// "النقد" in Arabic, as the payment-method table names the method, never the loanword "كاش" beside
// them ("الكاشير", the cashier, is another word).
TEST(TranslationTable, OneWordForCash) {
    const QRegularExpression loanword(
        QStringLiteral("(^|[^\\x{0600}-\\x{06FF}])(ال)?كاش($|[^\\x{0600}-\\x{06FF}])"));
    ASSERT_TRUE(QStringLiteral("عدد مبيعات الكاش").contains(loanword));
    ASSERT_FALSE(QStringLiteral("الكاشير").contains(loanword));
    for (const QString& key : TranslationTable::keys())
        EXPECT_FALSE(arabicTable().value(key).contains(loanword)) << key.toStdString();
    for (const TranslationEntry& entry : TranslationTable::screenEntries())
        EXPECT_FALSE(QString::fromUtf8(entry.arabic).contains(loanword)) << entry.key;
}
