// What the run's setup does with the online leaderboard's settings: a replay never carries the
// token but names the leaderboard it posted to, and putting a replay's files back (a resumed
// game) leaves the folder's token alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/RunSetup.h"
#include "support/RunShunt.h"

namespace fs = std::filesystem;

namespace {
nlohmann::json Parsed(const std::string& bytes) { return nlohmann::json::parse(bytes, nullptr, false); }
}  // namespace

TEST(RunSetupTest, AReplayNamesTheOnlineLeaderboardButNeverHoldsTheToken) {
    struct Case {
        const char* name;
        std::string settings;  // settings.json at the start ("" for none)
        std::string flag;      // --leaderboard-url
        std::string url;       // the replay's leaderboard_url, "" for none
        bool untouched;        // the bytes go in as they are
    };
    const std::string registered =
        R"({"bestscore": 57, "leaderboard_token": "SECRET", "leaderboard_player_id": "4"})";
    const Case cases[] = {
        {"local game", R"({"bestscore": 57})", "", "", true},
        {"no settings yet, local", "", "", "", true},
        {"from the flag", R"({"bestscore": 57})", "http://127.0.0.1:9", "http://127.0.0.1:9", false},
        {"no settings yet, online", "", "http://127.0.0.1:9", "http://127.0.0.1:9", false},
        {"registered, from the setting",
         R"({"leaderboard_url": "http://h:1", "leaderboard_token": "SECRET", "leaderboard_player_id": "4"})", "",
         "http://h:1", false},
        {"registered, played locally since", registered, "", "", false},
        {"the flag wins over the setting", R"({"leaderboard_url": "http://h:1"})", "http://h:2", "http://h:2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("setup");
        if (!c.settings.empty()) std::ofstream(dir.path / "settings.json") << c.settings;
        RunOptions options;
        options.leaderboardUrl = c.flag;
        EngineOptions engineOptions;
        engineOptions.dataDir = dir.path;
        EXPECT_EQ(ConfiguredLeaderboardUrl(options, dir.path), c.url);
        const ReplayHeader header = MakeReplayHeader(options, engineOptions);
        if (c.untouched) {
            EXPECT_EQ(header.settingsFile, c.settings);
            continue;
        }
        EXPECT_EQ(header.settingsFile.find("SECRET"), std::string::npos);
        const nlohmann::json j = Parsed(header.settingsFile);
        ASSERT_TRUE(j.is_object()) << header.settingsFile;
        EXPECT_FALSE(j.contains("leaderboard_player_id"));
        EXPECT_EQ(j.value("leaderboard_url", ""), c.url);
        if (c.settings.find("bestscore") != std::string::npos) {
            EXPECT_EQ(j.value("bestscore", 0), 57);
        }
    }
}

TEST(RunSetupTest, PuttingAReplaysFilesBackKeepsTheFoldersToken) {
    TempDir dir("restore");
    std::ofstream(dir.path / "settings.json")
        << R"({"bestscore": 300, "leaderboard_token": "SECRET", "leaderboard_player_id": "4"})";
    ReplayHeader header;
    header.settingsFile = R"({"bestscore": 57, "leaderboard_url": "http://h:1"})";
    RestoreDataFiles(header, dir.path);
    const nlohmann::json j = Parsed(ReadWholeFile(dir.path / "settings.json"));
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j.value("bestscore", 0), 57) << "the game goes on from where the replay began";
    EXPECT_EQ(j.value("leaderboard_url", ""), "http://h:1");
    EXPECT_EQ(j.value("leaderboard_token", ""), "SECRET") << "registered since: still the same player";
    EXPECT_EQ(j.value("leaderboard_player_id", ""), "4");

    // Without a token in the folder, the replay's bytes go back exactly.
    TempDir plain("restore-plain");
    RestoreDataFiles(header, plain.path);
    EXPECT_EQ(ReadWholeFile(plain.path / "settings.json"), header.settingsFile);
}
