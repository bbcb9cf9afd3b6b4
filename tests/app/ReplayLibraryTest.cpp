// The replays kept in the data folder: the latest 20 and the best, the others removed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "app/ReplayLibrary.h"
#include "platform/Log.h"
#include "support/RunShunt.h"

namespace fs = std::filesystem;

// Of 26 games 21 must stay: games 6 to 25 as the latest 20, and game 3 as the best. If game 20
// took the best place with its equal score, game 3 would go and only 20 would be left.
TEST(ReplayLibraryTest, KeepsTheLatestTwentyAndTheBestAndRemovesTheRest) {
    TempDir dir("library");
    ReplayLibrary library(dir.path / "replays");
    std::vector<fs::path> files;
    for (int i = 0; i < 26; ++i) {
        // One second apart, as games are; the same second twice gets a second name.
        const std::string date = "2026-12-24T10:00:" + std::string(i < 10 ? "0" : "") + std::to_string(i / 2 * 2) + "Z";
        // Games come in pairs with one date: 0 and 1 both ask for second 00, 2 and 3 for 02. Begin
        // must still give each game its own file.
        const fs::path file = library.Begin(date);
        ASSERT_FALSE(file.empty());
        std::ofstream(file) << "replay " << i;
        // Game 3 is the best; a later game equals it and does not take its place.
        const std::int64_t score = i == 3 ? 900 : i == 20 ? 900 : 10 * i;
        library.Update(file, score, i % 5, 60.0 + i);
        files.push_back(file);
    }
    const std::vector<ReplayEntry> entries = library.Entries();
    ASSERT_EQ(entries.size(), 21u);
    // The best game leads the list although newer ones are kept too. Its level is 3 % 5 and its
    // time 60 + 3.
    EXPECT_EQ(entries.front().file, files[3].filename().string());
    EXPECT_EQ(entries.front().score, 900);
    EXPECT_EQ(entries.front().level, 3);
    EXPECT_EQ(entries.front().seconds, 63.0);
    std::set<std::string> names;
    for (const ReplayEntry& e : entries) names.insert(e.file);
    EXPECT_EQ(names.size(), 21u) << "two games with one file";
    for (int i = 0; i < 26; ++i) {
        const bool kept = i == 3 || i >= 6;
        EXPECT_EQ(fs::exists(files[i]), kept) << "game " << i;
        EXPECT_EQ(names.count(files[i].filename().string()), kept ? 1u : 0u) << "game " << i;
    }
}

TEST(ReplayLibraryTest, AnUnreadableIndexIsKeptAsideWithOneWarning) {
    TempDir dir("library-bad");
    const fs::path folder = dir.path / "replays";
    fs::create_directories(folder);
    for (const char* bad : {"not json", "{\"replays\":[{\"file\":\"../settings.json\"}]}",
                            "{\"replays\":[{\"file\":\"a.rpl\",\"score\":\"lots\"}]}"}) {
        std::ofstream(folder / "index.json") << bad;
        // The capture starts before the library is built, so a warning from the constructor counts
        // as well as one from Begin.
        LogCapture capture;
        ReplayLibrary library(folder);
        const fs::path file = library.Begin("2026-12-24T10:00:00Z");
        EXPECT_FALSE(file.empty());
        EXPECT_EQ(capture.Count(LogLevel::Warning), 1) << bad;
        EXPECT_TRUE(fs::exists(folder / "index.json.bad")) << bad;
        // The new game is listed before any Update, and nothing from the bad index is listed
        // beside it.
        ASSERT_EQ(library.Entries().size(), 1u) << bad;
        fs::remove(folder / "index.json");
    }
}
