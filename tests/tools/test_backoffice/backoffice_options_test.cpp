#include "backoffice_options.h"

#include <gtest/gtest.h>

// The program's command line: help prints and starts nothing, the options and positionals land
// where the README says, and a wrong argument is refused with its reason.
TEST(BackofficeOptions, HelpOptionsAndRefusals) {
    QString error;
    for (const char* help : {"--help", "-h"}) {
        const auto options = BackofficeOptions::parse({QString::fromLatin1(help)}, &error);
        ASSERT_TRUE(options) << help;
        EXPECT_TRUE(options->help) << help;
    }
    const QString usage = BackofficeOptions::usage();
    for (const char* option :
         {"--restaurant", "--kitchen=", "--retail", "--manual-receipts", "--state=", "--products=", "--help"})
        EXPECT_TRUE(usage.contains(QLatin1String(option))) << option;

    const auto none = BackofficeOptions::parse({}, &error);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->port, 8787);
    EXPECT_FALSE(none->help);

    const auto full = BackofficeOptions::parse({"18610", "tcp://127.0.0.1:9100", "--restaurant",
                                                "--kitchen=tcp://127.0.0.1:9101", "--state=/tmp/bo",
                                                "--manual-receipts", "--products=50000"},
                                               &error);
    ASSERT_TRUE(full) << error.toStdString();
    EXPECT_EQ(full->port, 18610);
    EXPECT_EQ(full->customerPrinter, "tcp://127.0.0.1:9100");
    EXPECT_TRUE(full->restaurant);
    EXPECT_FALSE(full->retail);
    EXPECT_TRUE(full->manualReceipts);
    EXPECT_EQ(full->kitchenPrinter, "tcp://127.0.0.1:9101");
    EXPECT_EQ(full->stateFolder, "/tmp/bo");
    EXPECT_EQ(full->generatedProducts, 50000);
    EXPECT_EQ(none->generatedProducts, 0);

    struct Refusal {
        QStringList arguments;
        const char* reason;
    };
    const Refusal refusals[] = {
        {{"--helpme"}, "unknown option --helpme"},
        {{"8787", "--resturant"}, "unknown option --resturant"},
        {{"port"}, "the port must be a number from 1 to 65535, not port"},
        {{"0"}, "the port must be a number from 1 to 65535, not 0"},
        {{"70000"}, "the port must be a number from 1 to 65535, not 70000"},
        {{"8787", "tcp://127.0.0.1:9100", "extra"}, "unexpected argument extra"},
        {{"--products=lots"}, "--products needs a number from 1 to 1000000, not lots"},
        {{"--products=0"}, "--products needs a number from 1 to 1000000, not 0"},
    };
    for (const Refusal& r : refusals) {
        error.clear();
        EXPECT_FALSE(BackofficeOptions::parse(r.arguments, &error)) << r.reason;
        EXPECT_EQ(error, QLatin1String(r.reason));
    }
}
