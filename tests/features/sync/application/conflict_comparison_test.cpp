#include "features/sync/application/conflict_comparison.h"

#include "core/errors/app_exception.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {
SyncConflictRecord comparedConflict(const char* client, const char* server) {
    SyncConflictRecord record;
    record.clientPayload = Json::parse(client);
    record.serverPayload = Json::parse(server);
    return record;
}
} // namespace

TEST(ConflictComparisonTest, ChangedFieldsFollowTheDevicesOrderThenTheServersOwnKeys) {
    struct Case {
        const char* why;
        const char* client;
        const char* server;
        QStringList changed;
    };
    const Case cases[] = {
        {"equal versions", R"({"a":1,"b":"x"})", R"({"b":"x","a":1})", {}},
        {"both empty", "{}", "{}", {}},
        {"a key missing on one side reads as null", R"({"a":null,"b":1})", R"({"c":2})", {"b", "c"}},
        {"same object content in another order counts as changed",
         R"({"o":{"x":1,"y":2}})",
         R"({"o":{"y":2,"x":1}})",
         {"o"}},
        {"device keys first, then server-only keys",
         R"({"z":1,"a":2})",
         R"({"m":0,"a":3,"z":1})",
         {"a", "m"}},
        {"an integer and a real differ in text", R"({"n":1})", R"({"n":1.0})", {"n"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConflictComparison::changedFields(comparedConflict(c.client, c.server)), c.changed)
            << c.why;

    Json wide = Json::object();
    for (int i = 0; i < 15; ++i)
        wide["f" + std::to_string(i)] = i;
    SyncConflictRecord many;
    many.clientPayload = wide;
    EXPECT_EQ(ConflictComparison::changedFields(many).size(), 15);
}

TEST(ConflictComparisonTest, TheManualVersionStartsFromTheServerOverlaidByTheDevice) {
    const Json start = ConflictComparison::manualStartingPoint(
        comparedConflict(R"({"name":"Mona","extra":true})", R"({"id":7,"name":"Muna","phone":"5"})"));
    EXPECT_EQ(start.dump(), R"({"id":7,"name":"Mona","phone":"5","extra":true})");

    EXPECT_EQ(ConflictComparison::parseManualPayload(QStringLiteral("{}")), Json::object());
    try {
        ConflictComparison::parseManualPayload(QStringLiteral("[1, 2]"));
        ADD_FAILURE() << "an array was accepted";
    } catch (const AppException& error) {
        EXPECT_EQ(errorDisplayText(error, QStringLiteral("en")),
                  QStringLiteral("The payload must be a JSON object."));
    }
    EXPECT_THROW(ConflictComparison::parseManualPayload(QStringLiteral("{name:")), AppException);
}

// A pasted version is outside text like any answer: nested beyond the limit it is refused with the
// reason, before it is kept, shown or sent.
TEST(ConflictComparisonTest, AManualVersionNestedTooDeeplyIsRefused) {
    const QString deep = QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']'));
    try {
        ConflictComparison::parseManualPayload(QStringLiteral(R"({"name":"Mona","notes":%1})").arg(deep));
        ADD_FAILURE() << "the nested version was accepted";
    } catch (const AppException& error) {
        EXPECT_EQ(error.type(), AppExceptionType::validation);
        EXPECT_EQ(error.message(), QStringLiteral("JSON nested deeper than 100 levels"));
    }
    const QString withinLimit = QString(98, QLatin1Char('[')) + QString(98, QLatin1Char(']'));
    EXPECT_EQ(ConflictComparison::parseManualPayload(QStringLiteral(R"({"notes":%1})").arg(withinLimit))
                  .at("notes")
                  .dump(),
              withinLimit.toStdString());
}

// Every text a person can type is either an object or a refusal with a message: numbers the parser
// cannot hold are bad text like any other, never an error of another kind.
TEST(ConflictComparisonTest, EveryUnreadableTextIsARefusalWithAMessage) {
    const char* refused[] = {
        R"({"total": 1e400})",  // beyond a double: the parser's out-of-range error
        R"({"total": -1e400})", // the same below
        R"([1e400])",           // out of range before it is found not to be an object
        "",                     // nothing typed
        R"({"a": 1, "a")",      // cut off
    };
    for (const char* text : refused) {
        try {
            ConflictComparison::parseManualPayload(QString::fromUtf8(text));
            ADD_FAILURE() << text << " was accepted";
        } catch (const AppException& error) {
            EXPECT_EQ(error.type(), AppExceptionType::validation) << text;
            EXPECT_FALSE(error.message().isEmpty()) << text;
        } catch (const std::exception& error) {
            ADD_FAILURE() << text << ": " << error.what();
        }
    }
    // A large number that a double holds is kept.
    EXPECT_EQ(ConflictComparison::parseManualPayload(QStringLiteral(R"({"n": 1e300})"))["n"].get<double>(),
              1e300);
}
