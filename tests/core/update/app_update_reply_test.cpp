#include "core/update/app_update_reply.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {
AppUpdateInfo running(const char* version = "2.0.2", const char* build = "17") {
    AppUpdateInfo base;
    base.currentVersion = version;
    base.currentBuildNumber = build;
    return base;
}

AppUpdateInfo parse(const char* reply, const AppUpdateInfo& base = running()) {
    return AppUpdateReply::parse(Json::parse(reply), base, "tarvelo_pos");
}
} // namespace

TEST(AppUpdateReply, StatusAndMandatoryFromTheReplyShapes) {
    struct Case {
        const char* reply;
        AppUpdateStatus status;
        bool mandatory;
        const char* why;
    };
    const Case cases[] = {
        {R"({"data":{"update_available":false}})", AppUpdateStatus::upToDate, false, "flag false alone"},
        {R"({})", AppUpdateStatus::upToDate, false, "an empty reply"},
        {R"({"data":{"latest_version":"2.0.3","download_url":"https://x/p.msix"}})",
         AppUpdateStatus::available, false, "a newer version"},
        {R"({"data":{"latest_version":"2.0.2"}})", AppUpdateStatus::upToDate, false, "the same version"},
        {R"({"data":{"update_available":true,"release":{"version":"2.0.2"}}})", AppUpdateStatus::available,
         false, "the flag wins over the comparison"},
        {R"({"data":{"latest_version":"2.0.2","minimum_build_number":18}})", AppUpdateStatus::available, true,
         "running build 17 below minimum build 18, same version"},
        {R"({"data":{"latest_version":"2.0.2","minimum_build_number":"17"}})", AppUpdateStatus::upToDate,
         false, "minimum build as text, met"},
        {R"({"data":{"latest_version":"2.0.2","minimum_supported_version":"2.0.2"}})",
         AppUpdateStatus::upToDate, false, "minimum version equal to the running one"},
        {R"({"data":{"latest_version":"2.1","minimum_supported_version":"2.1"}})", AppUpdateStatus::available,
         true, "minimum version above the running one"},
        {R"({"data":{"latest_version":"2.0.2","force_update":"yes"}})", AppUpdateStatus::available, true,
         "force_update as the text yes"},
        {R"({"data":{"latest_version":"2.0.3","force_update":0}})", AppUpdateStatus::available, false,
         "force_update as the number 0"},
        {R"({"data":{"latest_version":"2.0.2","latest_build_number":"18"}})", AppUpdateStatus::available,
         false, "a higher build decides when both builds are numbers"},
        {R"({"data":{"latest_version":"2.0.9","latest_build_number":"16"}})", AppUpdateStatus::upToDate,
         false, "a lower build wins over a higher version"},
        {R"({"data":{"stable":{"packages":{"tarvelo_pos":{"latest_version":"2.0.5"}}}}})",
         AppUpdateStatus::available, false, "the entry under stable, packages and the package name"},
        {R"({"data":{"stable":{"platforms":{"windows":{"latest":"2.0.4"}}}}})", AppUpdateStatus::available,
         false, "the entry under platforms and windows"},
        {R"({"data":{"default":{"version":"3.0.0"}}})", AppUpdateStatus::available, false,
         "the default entry"},
        {R"({"latest_version":"2.0.3"})", AppUpdateStatus::available, false, "a reply without data"},
    };
    for (const Case& c : cases) {
        const AppUpdateInfo info = parse(c.reply);
        EXPECT_EQ(info.status, c.status) << c.why;
        EXPECT_EQ(info.mandatory, c.mandatory) << c.why;
        EXPECT_EQ(info.currentVersion, "2.0.2") << c.why;
    }
}

TEST(AppUpdateReply, ReadsTheReleaseFieldsThroughTheirChains) {
    const AppUpdateInfo info = parse(R"({"data":{
        "latest_version":"2.0.3",
        "release":{"build":"21","appinstaller_url":" https://x/a.appinstaller ","download_url":"https://x/b",
                   "release_notes_ar":"إصلاحات","releaseNotesEn":"  "},
        "action":{"type":"store","url":"  "},
        "code_push":{"enabled":"1","mandatory":true,"track":""}}})");
    EXPECT_EQ(info.latestVersion, "2.0.3");
    EXPECT_EQ(info.latestBuildNumber, "21");
    EXPECT_EQ(info.downloadUrl, std::nullopt) << "a present but blank value ends the chain";
    EXPECT_EQ(info.actionType, "store");
    EXPECT_EQ(info.releaseNotesAr, "إصلاحات");
    EXPECT_EQ(info.releaseNotesEn, std::nullopt) << "blank notes count as none";
    EXPECT_TRUE(info.patchEnabled);
    EXPECT_TRUE(info.patchMandatory);
    EXPECT_EQ(info.patchTrack, "stable") << "a blank track falls back to stable";

    const AppUpdateInfo fromRelease =
        parse(R"({"data":{"release":{"version":"2.0.3","appinstaller_url":" https://x/a.appinstaller "}}})");
    EXPECT_EQ(fromRelease.downloadUrl, "https://x/a.appinstaller") << "texts are trimmed";

    const AppUpdateInfo upToDate =
        parse(R"({"data":{"update_available":false,"code_push":{"enabled":true,"track":"beta"}}})");
    EXPECT_EQ(upToDate.status, AppUpdateStatus::upToDate);
    EXPECT_TRUE(upToDate.patchEnabled) << "patch fields are read even without a release";
    EXPECT_EQ(upToDate.patchTrack, "beta");
}

TEST(AppUpdateReply, ComparesVersionsPartByPart) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    for (const Case& c :
         {Case{"2.0.10", "2.0.9", 1}, Case{"2.0", "2.0.0", 0}, Case{"2.1", "2.0.2", 1},
          Case{"1.9.9", "2.0", -1}, Case{"2.0.2+18", "2.0.2+17", 1}, Case{"2.0.x", "2.0.0", 0}}) {
        EXPECT_EQ(AppUpdateReply::compareVersions(QString(c.a), c.b), c.sign) << c.a << " vs " << c.b;
    }
    EXPECT_EQ(AppUpdateReply::compareVersions(std::nullopt, "2.0.2"), 0) << "none compares equal";
}
