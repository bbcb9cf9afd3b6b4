/*
 * Keeps a folder of replay files and a JSON index that says what each game reached. There is no
 * copy of the index in memory: Begin, Update and Forget each load it through Entries, change the
 * list and hand it to Save, which prunes and rewrites it. List order is age, with new games
 * appended at the end, and pruning depends on that. File problems end in warnings and an empty
 * result, so a game can go on without its replay being kept.
 */
#include "app/ReplayLibrary.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include <nlohmann/json.hpp>

#include "platform/DurableFile.h"
#include "platform/Log.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* kIndex = "index.json";
}

ReplayLibrary::ReplayLibrary(fs::path folder) : folder_(std::move(folder)) {}

// The fixed-width text takes 20 characters and a terminator for a four-digit year, well within the
// buffer. Begin turns it into a file name.
std::string ReplayLibrary::NowUtc() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// Although const, this can move the index file: one that is unreadable or malformed is set aside
// and an empty list returned. A missing index is simply an empty library and gives no warning.
std::vector<ReplayEntry> ReplayLibrary::Entries() const {
    std::vector<ReplayEntry> entries;
    std::string bytes;
    const fs::path index = folder_ / kIndex;
    const DurableFile::ReadResult read = DurableFile::Load(index, bytes);
    if (read == DurableFile::ReadResult::Missing) return entries;
    // Parsing without exceptions gives a discarded value on bad input, which then fails the
    // is_object test below.
    const nlohmann::json j = nlohmann::json::parse(bytes, nullptr, false);
    bool good = read == DurableFile::ReadResult::Read && j.is_object() && j.contains("replays") && j["replays"].is_array();
    if (good) {
        for (const auto& e : j["replays"]) {
            // One bad entry rejects the whole index, including the entries already collected.
            if (!e.is_object() || !e.contains("file") || !e["file"].is_string()) {
                good = false;
                break;
            }
            ReplayEntry r;
            r.file = e["file"].get<std::string>();
            // Only plain names inside the folder: the index never points anywhere else.
            if (r.file.empty() || r.file.find('/') != std::string::npos || r.file == "." || r.file == "..") {
                good = false;
                break;
            }
            // A field that is absent takes its default, but one of the wrong type throws, and that
            // counts as a damaged index.
            try {
                r.date = e.value("date", std::string());
                r.score = e.value("score", std::int64_t{0});
                r.level = e.value("level", 0);
                r.seconds = e.value("seconds", 0.0);
            } catch (const nlohmann::json::exception&) {
                good = false;
                break;
            }
            entries.push_back(std::move(r));
        }
    }
    if (!good) {
        fs::path aside;
        DurableFile::KeepAside(index, &aside);
        Log::Warning("Replay index " + index.string() + " cannot be read; kept as " + aside.string() +
                     ", starting a new one");
        // The replay files themselves stay on disk. Being unlisted, they are no longer pruned by
        // Save.
        entries.clear();
    }
    return entries;
}

fs::path ReplayLibrary::Begin(const std::string& date) {
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec) {
        Log::Warning("Replays not kept: " + folder_.string() + ": " + ec.message());
        return {};
    }
    std::string stem = date;
    // Colons and dashes go, leaving digits with the T and Z, so the dash before a counter is the
    // only one in the name.
    std::erase_if(stem, [](char c) { return c == ':' || c == '-'; });
    std::vector<ReplayEntry> entries = Entries();
    std::string name = stem + ".rpl";
    // Both places are checked because either can know a name the other lacks: an entry exists
    // before its file is written, and a file can outlive its index. The first clash gives "-2",
    // the next "-3".
    for (int n = 2; fs::exists(folder_ / name) ||
                    std::any_of(entries.begin(), entries.end(), [&](const ReplayEntry& e) { return e.file == name; });
         ++n)
        name = stem + "-" + std::to_string(n) + ".rpl";
    // The new entry goes last, which makes it the latest game and protects it from the pruning in
    // Save.
    entries.push_back(ReplayEntry{name, date, 0, 0, 0.0});
    Save(std::move(entries));
    return folder_ / name;
}

// Matches by file name alone, so a full path from Begin works. Score and level only ever rise,
// while the length is overwritten. A name that is not listed changes no entry.
void ReplayLibrary::Update(const fs::path& file, std::int64_t score, int level, double seconds) {
    std::vector<ReplayEntry> entries = Entries();
    for (ReplayEntry& e : entries)
        if (e.file == file.filename().string()) {
            e.score = std::max(e.score, score);
            e.level = std::max(e.level, level);
            e.seconds = seconds;
        }
    Save(std::move(entries));
}

void ReplayLibrary::Forget(const fs::path& file) {
    std::vector<ReplayEntry> entries = Entries();
    std::erase_if(entries, [&](const ReplayEntry& e) { return e.file == file.filename().string(); });
    std::error_code ec;
    // Only the name part is used, so the removal stays inside the folder. A file that is already
    // gone is no error.
    fs::remove(folder_ / file.filename(), ec);
    Save(std::move(entries));
}

void ReplayLibrary::Save(std::vector<ReplayEntry> entries) {
    // The latest games and the best one stay (the first of equal best scores); the rest go.
    std::size_t best = 0;
    // The strict comparison lets the earliest of equal scores win. An empty list skips this loop
    // and the next, so index 0 is never read.
    for (std::size_t i = 1; i < entries.size(); ++i)
        if (entries[i].score > entries[best].score) best = i;
    // With 22 entries this is 2: entries 2 to 21 stay, and if entry 0 is the best it stays too,
    // making 21, while entry 1 loses its file. The test on the size keeps the unsigned subtraction
    // from wrapping.
    const std::size_t firstKept = entries.size() > kKeepLatest ? entries.size() - kKeepLatest : 0;
    std::vector<ReplayEntry> kept;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i >= firstKept || i == best) {
            kept.push_back(entries[i]);
        } else {
            std::error_code ec;
            fs::remove(folder_ / entries[i].file, ec);
        }
    }
    nlohmann::ordered_json j;
    j["replays"] = nlohmann::ordered_json::array();
    for (const ReplayEntry& e : kept)
        j["replays"].push_back({{"file", e.file}, {"date", e.date}, {"score", e.score}, {"level", e.level},
                                {"seconds", e.seconds}});
    if (std::string why = DurableFile::Replace(folder_ / kIndex, j.dump(1) + "\n"); !why.empty())
        Log::Warning("Replay index not written: " + why);
}
