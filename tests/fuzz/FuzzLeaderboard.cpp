// leaderboard.json may be planted by anyone who can write the data folder: whatever it holds,
// what reaches the screen is sorted, bounded and printable.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "devices/local/LocalGamesService.h"
#include "platform/SettingsStore.h"

// Plants the input as leaderboard.json in an emptied folder, then builds the settings store and
// the games service on that folder and checks the entries the service hands out. The file has to
// be there before the service is built, or the service could start without it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path dir = Fuzz::FreshFolder();
    Fuzz::WriteFile(dir / "leaderboard.json", std::string_view(reinterpret_cast<const char*>(data), size));
    SettingsStore settings(dir);
    LocalGamesService games(settings, dir);
    const auto top = games.Top(1000);
    Fuzz::Check(top.size() <= LocalGamesService::kKeptEntries, "more entries than kept");
    for (std::size_t i = 0; i < top.size(); ++i) {
        const LeaderboardEntry& e = top[i];
        Fuzz::Check(e.score >= 0 && e.score <= LocalGamesService::kMaxScore, "a score out of range");
        // Highest score first; equal scores may follow each other.
        Fuzz::Check(i == 0 || top[i - 1].score >= e.score, "entries out of order");
        Fuzz::Check(Fuzz::PrintableUtf8(e.name), "a name that is not printable UTF-8");
        std::size_t characters = 0;
        // Counts characters, not bytes: a continuation byte (10xxxxxx) adds nothing, so the two
        // bytes C3 A9 count as one.
        for (char c : e.name) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        Fuzz::Check(characters <= LocalGamesService::kNameCharacters, "a name too long for the card");
    }
    return 0;
}
