/*
 * Runs a settings store against real files in a temporary folder and checks what it reads, writes,
 * logs and moves aside. A typical test puts bytes into settings.json, constructs a store, which
 * loads the file at once, and then calls the getters and setters. Setters save straight away, so
 * the outcome is judged by reading the bytes back or by opening a second store on the same folder.
 * LogCapture counts the warnings and is created just before the step whose messages matter.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/DurableFile.h"
#include "platform/Log.h"
#include "platform/SettingsStore.h"

namespace fs = std::filesystem;

namespace {

// The folder name joins the process id with the suite and test name, so tests running side by side
// in several processes do not share files.
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        // Parameterised suites and tests have a '/' in their names. Left in, it would nest the
        // folder, and TearDown would delete just the innermost part.
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        dir_ = fs::temp_directory_path() / ("shunt-settings-" + std::to_string(::getpid()) + "-" + name);
        // Clears what a killed run with the same process id may have left. The folder is not
        // created again here: a test that writes a file before making a store has to create it
        // first.
        fs::remove_all(dir_);
        Log::SetQuiet(true);
    }
    void TearDown() override {
        std::error_code ec;
        // One test takes write permission away and can skip or fail before giving it back, and
        // then the files inside could not be deleted. The error_code overloads keep a missing
        // folder from throwing here.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
        Log::SetQuiet(false);
    }

    // The folder must exist, because ofstream creates none. Binary mode keeps the bytes exact, and
    // the stream closes on return, so a store made next sees the complete file.
    static void WriteFile(const fs::path& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    // A missing file reads as an empty string, so a match with non-empty text also proves that the
    // file is there.
    static std::string ReadFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    fs::path dir_;
};

TEST_F(SettingsStoreTest, ValuesSurviveIntoANewStoreOnTheSameFolder) {
    {
        SettingsStore store(dir_);  // the folder does not exist yet
        EXPECT_TRUE(fs::is_directory(dir_));
        EXPECT_EQ(store.File(), dir_ / "settings.json");
        store.SetInt("best", 42);
        store.SetInt("negative", -7);
        store.SetInt("max", 2147483647);
        // Written as a subtraction because 2147483648 does not fit an int, so negating that
        // literal would give a wider type.
        store.SetInt("min", -2147483647 - 1);
        store.SetString("name", "Zoë {0}");
        store.SetString("empty", "");
        store.SetInt("best", 43);  // overwrite
    }
    LogCapture capture;
    SettingsStore again(dir_);
    EXPECT_EQ(again.GetInt("best", 0), 43);
    EXPECT_EQ(again.GetInt("negative", 0), -7);
    EXPECT_EQ(again.GetInt("max", 0), 2147483647);
    EXPECT_EQ(again.GetInt("min", 0), -2147483647 - 1);
    EXPECT_EQ(again.GetString("name", "?"), "Zoë {0}");
    // HasKey and the "?" default tell a stored empty string apart from a key that was lost.
    EXPECT_TRUE(again.HasKey("empty"));
    EXPECT_EQ(again.GetString("empty", "?"), "");
    EXPECT_TRUE(capture.Lines().empty());
    EXPECT_FALSE(fs::exists(dir_ / "settings.json.tmp"));
}

TEST_F(SettingsStoreTest, MissingKeysAndWrongTypesGiveTheDefault) {
    fs::create_directories(dir_);
    // "big" and "small" lie one step outside the int range on either side. "huge" is the largest
    // unsigned 64-bit value and would come out as -1 if it were simply narrowed to int.
    WriteFile(dir_ / "settings.json",
              R"({"text":"12","float":1.5,"bool":true,"big":2147483648,"small":-2147483649,)"
              R"("huge":18446744073709551615,"list":[1],"num":5})");
    SettingsStore store(dir_);
    EXPECT_FALSE(store.HasKey("absent"));
    EXPECT_EQ(store.GetInt("absent", -3), -3);
    EXPECT_EQ(store.GetString("absent", "dflt"), "dflt");
    for (const char* key : {"text", "float", "bool", "big", "small", "huge", "list"}) {
        // Presence does not depend on type: the key is there even though GetInt has to fall back
        // to 99.
        EXPECT_TRUE(store.HasKey(key)) << key;
        EXPECT_EQ(store.GetInt(key, 99), 99) << key;
    }
    EXPECT_EQ(store.GetString("text", "d"), "12");
    EXPECT_EQ(store.GetString("num", "d"), "d");
    // "num" has just been asked for as a string. That mismatch must not drop or change the stored
    // number.
    EXPECT_EQ(store.GetInt("num", 0), 5);
}

TEST_F(SettingsStoreTest, DeleteRemovesTheKeyFromMemoryAndFile) {
    {
        SettingsStore store(dir_);
        store.SetInt("keep", 1);
        store.SetInt("drop", 2);
        store.DeleteKey("drop");
        EXPECT_FALSE(store.HasKey("drop"));
        EXPECT_EQ(store.GetInt("drop", -1), -1);
    }
    // The first store already showed the key gone from memory; a fresh one shows that the deletion
    // was saved too.
    SettingsStore again(dir_);
    EXPECT_FALSE(again.HasKey("drop"));
    EXPECT_EQ(again.GetInt("keep", 0), 1);
}

TEST_F(SettingsStoreTest, DeletingAMissingKeyWritesNothing) {
    SettingsStore store(dir_);
    store.SetInt("a", 1);
    // Replace the file behind the store's back: a write would put "a" back.
    WriteFile(dir_ / "settings.json", "{\"marker\":1}");
    store.DeleteKey("missing");
    EXPECT_EQ(ReadFile(dir_ / "settings.json"), "{\"marker\":1}");
}

TEST_F(SettingsStoreTest, FileIsAJsonObjectWithSortedKeysAndKeepsUnknownValues) {
    fs::create_directories(dir_);
    // Neither value can be set through SetInt or SetString, so both survive only if a save writes
    // back the whole loaded document.
    WriteFile(dir_ / "settings.json", R"({"nested":{"x":[1,2]},"ratio":0.25})");
    SettingsStore store(dir_);
    store.SetString("b", "2");
    store.SetInt("a", 1);
    store.SetInt("c", 3);
    const std::string text = ReadFile(dir_ / "settings.json");
    const nlohmann::json saved = nlohmann::json::parse(text);
    EXPECT_EQ(saved, nlohmann::json::parse(R"({"a":1,"b":"2","c":3,"nested":{"x":[1,2]},"ratio":0.25})"));
    // Deterministic bytes: keys in sorted order whatever order they were set in.
    const auto a = text.find("\"a\""), b = text.find("\"b\""), c = text.find("\"c\""), n = text.find("\"nested\""),
               r = text.find("\"ratio\"");
    // A key that is not found gives npos, the largest position, which could still satisfy the end
    // of this chain. The parsed comparison above is what reports a missing key.
    EXPECT_TRUE(a < b && b < c && c < n && n < r) << text;
}

// The name becomes the end of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct BadFileCase {
    const char* name;
    // A std::string instead of a C string, because the bytes may include a NUL.
    std::string bytes;
};

// The fixture already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class SettingsStoreBadFileTest : public SettingsStoreTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(SettingsStoreBadFileTest, IsKeptAsideAndTheStoreStartsEmptyWithOneWarning) {
    const BadFileCase& c = GetParam();
    fs::create_directories(dir_);
    // Takes the first name for a kept copy, which forces the store to move on to
    // settings.json.bad.1.
    WriteFile(dir_ / "settings.json.bad", "an older bad file");
    WriteFile(dir_ / "settings.json", c.bytes);

    LogCapture capture;
    SettingsStore store(dir_);
    // Truncated, DeeplyNested and TooLarge do contain a "best" value, so this also shows that
    // nothing is salvaged from a rejected file.
    EXPECT_FALSE(store.HasKey("best"));
    EXPECT_EQ(store.GetInt("best", 7), 7);
    // The older copy (maybe the one holding the real best score) stays; this one goes next to it.
    EXPECT_EQ(ReadFile(dir_ / "settings.json.bad"), "an older bad file");
    EXPECT_EQ(ReadFile(dir_ / "settings.json.bad.1"), c.bytes);
    EXPECT_FALSE(fs::exists(dir_ / "settings.json"));
    // Has to be an ASSERT: the next lines index the first entry, which would be out of bounds in
    // an empty list.
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].level, LogLevel::Warning);
    EXPECT_NE(capture.Lines()[0].text.find((dir_ / "settings.json").string()), std::string::npos)
        << capture.Lines()[0].text;

    // The store works normally afterwards and the bad copy is left alone.
    store.SetInt("best", 3);
    EXPECT_EQ(SettingsStore(dir_).GetInt("best", 0), 3);
    EXPECT_EQ(ReadFile(dir_ / "settings.json.bad.1"), c.bytes);
}

// Garbage passes its length of 10 because the text starts with a NUL and would otherwise become an
// empty string. Array and Number are valid JSON, but their top level is not an object. JustTooDeep
// has 64 arrays inside the top object, 65 levels in all, one more than the deepest file another
// test expects to load. TooLarge pads with the size limit itself, so the text around the padding
// takes it over.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsStoreBadFileTest,
                         ::testing::Values(BadFileCase{"Truncated", R"({"best": 12, "name": "Zo)"},
                                           BadFileCase{"Garbage", std::string("\x00\xff\x13garbage", 10)},
                                           BadFileCase{"Array", "[1, 2, 3]"}, BadFileCase{"Number", "42"},
                                           BadFileCase{"Empty", ""},
                                           // Parses, but writing it back would overflow the stack.
                                           BadFileCase{"DeeplyNested", "{\"best\":1,\"x\":" + std::string(100000, '[') +
                                                                           std::string(100000, ']') + "}"},
                                           BadFileCase{"JustTooDeep", "{\"x\":" + std::string(64, '[') +
                                                                          std::string(64, ']') + "}"},
                                           BadFileCase{"TooLarge", "{\"best\":1,\"pad\":\"" +
                                                                       std::string(SettingsStore::kMaxFileBytes, 'p') +
                                                                       "\"}"}),
                         [](const ::testing::TestParamInfo<BadFileCase>& info) { return info.param.name; });

TEST_F(SettingsStoreTest, LeftoverTemporaryIsIgnoredAndRemoved) {
    {
        SettingsStore store(dir_);
        store.SetInt("best", 10);
    }
    const std::string good = ReadFile(dir_ / "settings.json");
    // A crash between writing the temporary and the rename.
    WriteFile(dir_ / "settings.json.tmp", R"({"best": 99})");

    LogCapture capture;
    SettingsStore store(dir_);
    // 10 is the value from the finished save; 99 would mean that the temporary had been loaded.
    EXPECT_EQ(store.GetInt("best", 0), 10);
    EXPECT_FALSE(fs::exists(dir_ / "settings.json.tmp"));
    EXPECT_EQ(ReadFile(dir_ / "settings.json"), good);
    EXPECT_TRUE(capture.Lines().empty());

    // Only a tmp, no real file: still nothing from it.
    fs::remove(dir_ / "settings.json");
    WriteFile(dir_ / "settings.json.tmp", R"({"best": 99})");
    EXPECT_EQ(SettingsStore(dir_).GetInt("best", 0), 0);
}

TEST_F(SettingsStoreTest, FailedWriteKeepsTheValueInMemoryWithOneWarning) {
    {
        SettingsStore store(dir_);
        store.SetInt("best", 5);
    }
    // Opened while the folder is still writable, so loading succeeds and just the later saves
    // fail.
    SettingsStore store(dir_);
    // Read and execute still allow files to be listed and opened, but no entry can be created,
    // renamed or removed, and a save needs that for its temporary and the rename.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    {
        // Root ignores folder permissions: then the write would succeed and prove nothing.
        std::ofstream probe(dir_ / "probe");
        if (probe) GTEST_SKIP() << "the folder stays writable for this user (root?)";
    }

    LogCapture capture;
    EXPECT_NO_THROW(store.SetInt("best", 8));
    EXPECT_EQ(store.GetInt("best", 0), 8);
    EXPECT_EQ(capture.Count(LogLevel::Warning), 1);
    EXPECT_EQ(capture.Lines().size(), 1u);
    EXPECT_NO_THROW(store.SetString("name", "x"));
    EXPECT_NO_THROW(store.DeleteKey("best"));
    // One warning per failed save: SetInt, SetString and DeleteKey make three. The calls
    // themselves do not throw.
    EXPECT_EQ(capture.Count(LogLevel::Warning), 3);
    EXPECT_EQ(store.GetString("name", ""), "x");

    // Nothing on disk changed.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::replace);
    EXPECT_EQ(SettingsStore(dir_).GetInt("best", 0), 5);
}

TEST_F(SettingsStoreTest, FailedWriteIsRetriedWithTheWholeStoreOnTheNextSet) {
    fs::create_directories(dir_);
    // Made before the obstacle is put in place, so the load meets no file and the first failure
    // comes from SetInt.
    SettingsStore store(dir_);
    // A folder in the file's place makes the rename fail, even for root.
    fs::create_directories(dir_ / "settings.json" / "blocker");
    LogCapture capture;
    store.SetInt("first", 1);
    EXPECT_EQ(capture.Count(LogLevel::Warning), 1);
    EXPECT_EQ(store.GetInt("first", 0), 1);
    EXPECT_TRUE(fs::is_directory(dir_ / "settings.json"));

    fs::remove_all(dir_ / "settings.json");
    store.SetInt("second", 2);
    // Still the one warning from before: the save that gets through adds none.
    EXPECT_EQ(capture.Count(LogLevel::Warning), 1);
    SettingsStore again(dir_);
    // "first" never reached the disk by its own save. It is here because the next save wrote
    // everything in memory, not just the key being set.
    EXPECT_EQ(again.GetInt("first", 0), 1);
    EXPECT_EQ(again.GetInt("second", 0), 2);
}

TEST_F(SettingsStoreTest, AsDeepAsAllowedIsReadAndBigFilesAreWrittenBackCompactly) {
    fs::create_directories(dir_);
    // 63 levels under the top object, and many values: readable, and saved no larger.
    std::string nested = std::string(63, '[') + std::string(63, ']');
    std::string text = R"({"best":12,"deep":)" + nested + R"(,"many":[)";
    for (int i = 0; i < 3000; ++i) text += (i ? ",[" : "[") + std::to_string(i) + "]";
    text += "]}";
    WriteFile(dir_ / "settings.json", text);
    SettingsStore store(dir_);
    EXPECT_EQ(store.GetInt("best", 0), 12);
    store.SetInt("best", 13);
    const std::string saved = ReadFile(dir_ / "settings.json");
    // 12 and 13 are equally long, so the save may add two bytes at most. Indenting would spread
    // the 3000 small arrays over several lines apiece and go far past that.
    EXPECT_LE(saved.size(), text.size() + 2) << "not pretty-printed";
    EXPECT_EQ(SettingsStore(dir_).GetInt("best", 0), 13);
    EXPECT_FALSE(fs::exists(dir_ / "settings.json.bad"));

    // A small file stays readable by a person: one value per line.
    fs::remove_all(dir_);
    SettingsStore small(dir_);
    small.SetInt("a", 1);
    small.SetInt("b", 2);
    EXPECT_EQ(ReadFile(dir_ / "settings.json"), "{\n  \"a\": 1,\n  \"b\": 2\n}\n");
}

TEST_F(SettingsStoreTest, WholeNumbersWrittenAsFloatsAreReadAndOtherTypesAreADamagedFile) {
    // "read" is what GetInt must return when the default is 7, and "damaged" says whether that
    // read must warn and keep a copy. A whole value such as 4.321e3 counts as 4321, while 1e10 is
    // whole but too large for int.
    struct Case {
        const char* value;
        int read;
        bool damaged;
    } cases[] = {
        {"4321.0", 4321, false}, {"4.321e3", 4321, false}, {"-2.0", -2, false},   {"4321", 4321, false},
        {"\"4321\"", 7, true},   {"4321.5", 7, true},      {"true", 7, true},      {"null", 7, true},
        {"[4321]", 7, true},     {"1e10", 7, true},        {"2147483648", 7, true}, {"{\"v\":1}", 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Starts from an empty folder in each round, so a .bad file from the previous case cannot
        // be mistaken for this one's.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const std::string text = std::string(R"({"bestscore":)") + c.value + R"(,"name":"Zoe"})";
        WriteFile(dir_ / "settings.json", text);
        LogCapture capture;
        SettingsStore store(dir_);
        EXPECT_EQ(store.GetInt("bestscore", 7), c.read);
        // Read a second time on purpose: the warning count below must still be one.
        EXPECT_EQ(store.GetInt("bestscore", 7), c.read);
        EXPECT_EQ(store.GetString("name", ""), "Zoe");
        EXPECT_EQ(capture.Count(LogLevel::Warning), c.damaged ? 1 : 0) << "once per key";
        // The copy keeps the old value, whatever the next save writes.
        EXPECT_EQ(fs::exists(dir_ / "settings.json.bad"), c.damaged);
        if (c.damaged) {
            EXPECT_EQ(ReadFile(dir_ / "settings.json.bad"), text);
        }
        // Replaces the damaged value in settings.json. From here the old one exists just in the
        // copy, which the save must leave alone.
        store.SetInt("bestscore", 100);
        if (c.damaged) {
            EXPECT_EQ(ReadFile(dir_ / "settings.json.bad"), text);
        }
        EXPECT_EQ(SettingsStore(dir_).GetInt("bestscore", 0), 100);
    }
    // A string read as a number is damaged too.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    WriteFile(dir_ / "settings.json", R"({"name":5})");
    LogCapture capture;
    EXPECT_EQ(SettingsStore(dir_).GetString("name", "d"), "d");
    EXPECT_EQ(capture.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(fs::exists(dir_ / "settings.json.bad"));
}

TEST_F(SettingsStoreTest, EarlierDamagedCopiesAreKeptUpToAFew) {
    fs::create_directories(dir_);
    for (int i = 0; i < 8; ++i) {
        WriteFile(dir_ / "settings.json", "broken " + std::to_string(i));
        // The constructor does the work: it finds the broken file and moves it to a kept name.
        SettingsStore store(dir_);
        EXPECT_FALSE(fs::exists(dir_ / "settings.json"));
    }
    EXPECT_EQ(ReadFile(dir_ / "settings.json.bad"), "broken 0");
    // Files 0 to 3 keep the slots they first got. The last slot is left out of the loop because
    // "broken 4" lands there and later files replace it, ending with "broken 7".
    for (int i = 1; i < DurableFile::kKeptCopies - 1; ++i)
        EXPECT_EQ(ReadFile(dir_ / ("settings.json.bad." + std::to_string(i))), "broken " + std::to_string(i));
    EXPECT_EQ(ReadFile(dir_ / "settings.json.bad.4"), "broken 7") << "the newest slot takes the latest";
    EXPECT_FALSE(fs::exists(dir_ / "settings.json.bad.5"));
}

// The data folder may be writable by others: a planted link must never redirect a save.
TEST_F(SettingsStoreTest, PlantedSymlinksNeverRedirectASave) {
    fs::create_directories(dir_);
    const fs::path victim = dir_ / "victim.txt";
    WriteFile(victim, "precious");
    {
        SettingsStore store(dir_);
        // Planted after the store has loaded (a load clears leftovers), before it saves.
        fs::create_symlink(victim, dir_ / "settings.json.tmp");
        // The first save meets the planted link; the second checks that saving goes on normally
        // afterwards.
        store.SetInt("best", 5);
        store.SetInt("best", 6);
    }
    EXPECT_EQ(ReadFile(victim), "precious");
    // symlink_status looks at the entry itself. Plain status would follow a link to the victim and
    // report a regular file as well.
    EXPECT_EQ(fs::symlink_status(dir_ / "settings.json").type(), fs::file_type::regular);
    EXPECT_EQ(fs::status(dir_ / "settings.json").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(SettingsStore(dir_).GetInt("best", 0), 6);

    // A link at the final name is not followed: it is moved aside like any unreadable file.
    fs::remove(dir_ / "settings.json");
    fs::create_symlink(victim, dir_ / "settings.json");
    LogCapture capture;
    SettingsStore store(dir_);
    EXPECT_EQ(capture.Count(LogLevel::Warning), 1);
    store.SetInt("best", 9);
    EXPECT_EQ(ReadFile(victim), "precious");
    EXPECT_EQ(fs::symlink_status(dir_ / "settings.json").type(), fs::file_type::regular);
    // Searches for ".tmp" anywhere in the name, so a temporary with an added suffix would be
    // caught too.
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

}  // namespace
