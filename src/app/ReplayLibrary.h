#pragma once
// The replays of the games played in a window, kept in replays/ of the data folder: the
// latest 20 and the best one, with an index (index.json: file, date, score, level, length).
// An entry is made when the game starts, so a game that was killed is kept too.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct ReplayEntry {
    std::string file;  // name inside the folder
    std::string date;  // UTC, ISO 8601
    std::int64_t score = 0;
    int level = 0;
    double seconds = 0.0;  // game time
};

class ReplayLibrary {
public:
    static constexpr std::size_t kKeepLatest = 20;

    explicit ReplayLibrary(std::filesystem::path folder);

    // The file for a game starting at `date` (ISO, UTC); its entry is in the index at once.
    // Empty when the folder cannot be made (one warning).
    std::filesystem::path Begin(const std::string& date);
    // What the game reached; then the older replays beyond the latest 20 and the best go.
    void Update(const std::filesystem::path& file, std::int64_t score, int level, double seconds);
    // Drops a game from the index and removes its file (a menu visit that only led to RESUME).
    void Forget(const std::filesystem::path& file);
    // Oldest first.
    std::vector<ReplayEntry> Entries() const;

    static std::string NowUtc();

private:
    void Save(std::vector<ReplayEntry> entries);

    std::filesystem::path folder_;
};
