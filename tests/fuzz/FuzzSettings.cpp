// settings.json may be damaged or planted: loading any bytes and writing the store back must
// neither crash nor keep a document too deep to write.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "platform/SettingsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path dir = Fuzz::FreshFolder();
    Fuzz::WriteFile(dir / "settings.json", std::string_view(reinterpret_cast<const char*>(data), size));
    SettingsStore store(dir);
    for (const char* key : {"bestscore", "NotPostScore", "player_name", "muted", "window_w"}) {
        (void)store.GetInt(key, 0);
        (void)store.GetString(key, "");
    }
    store.SetInt("bestscore", 42);  // writes back whatever was kept
    SettingsStore again(dir);
    Fuzz::Check(again.GetInt("bestscore", 0) == 42, "a saved value did not come back");
    return 0;
}
