/*
 * Copies a mounted folder between memory and IndexedDB with FS.syncfs: inward once at Mount,
 * outward at each save. Mount parks its callback in a single slot, and shunt_storage_loaded takes
 * it out when the page reports the result. Saves also start by themselves when the page is hidden
 * or left.
 */
#include "devices/web/WebStorage.h"

#include <emscripten/emscripten.h>
#include <emscripten/emscripten.h>

#include <utility>

namespace {
std::function<void(const std::string&)>& Ready() {
    static std::function<void(const std::string&)> ready;
    return ready;
}
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void shunt_storage_loaded(const char* error) {
    // Moved out and cleared before the call, so it runs once and may itself store a new callback.
    auto ready = std::move(Ready());
    Ready() = nullptr;
    if (ready) ready(error ? error : "");
}

EM_JS(void, shunt_storage_mount, (const char* folder), {
    const path = UTF8ToString(folder);
    const done = (error) => {
        const text = error ? String(error.message || error) : "";
        const bytes = lengthBytesUTF8(text) + 1;
        const at = _malloc(bytes);
        stringToUTF8(text, at, bytes);
        _shunt_storage_loaded(at);
        _free(at);
    };
    try {
        FS.mkdir(path);
        FS.mount(IDBFS, {}, path);
    } catch (e) {
        // A failed mount reports before Mount returns and leaves Module.shuntStorage unset, so
        // later saves return at once.
        done(e);
        return;
    }
    Module.shuntStorage = {busy: false, again: false, saves: 0};
    FS.syncfs(true, done);
    const flush = () => { if (document.visibilityState === 'hidden') _shunt_storage_save(); };
    document.addEventListener('visibilitychange', flush);
    window.addEventListener('pagehide', () => _shunt_storage_save());
});

EM_JS(void, shunt_storage_sync, (), {
    const s = Module.shuntStorage;
    if (!s) return;
    if (s.busy) {
        // However many saves arrive during a write, they set this one flag and lead to one further
        // write.
        s.again = true;
        return;
    }
    s.busy = true;
    FS.syncfs(false, (error) => {
        s.busy = false;
        ++s.saves;
        if (error) console.warn('shunt: saving to IndexedDB failed: ' + (error.message || error));
        if (s.again) {
            s.again = false;
            _shunt_storage_save();
        }
    });
});

// Also 0 before a mount has set up the state.
EM_JS(int, shunt_storage_idle, (), {
    const s = Module.shuntStorage;
    return s && !s.busy && !s.again ? 1 : 0;
});

extern "C" EMSCRIPTEN_KEEPALIVE void shunt_storage_save() { shunt_storage_sync(); }

namespace WebStorage {
void Mount(const std::string& folder, std::function<void(const std::string& error)> ready) {
    Ready() = std::move(ready);
    shunt_storage_mount(folder.c_str());
}

void Save() { shunt_storage_sync(); }

bool Saved() { return shunt_storage_idle() != 0; }
}  // namespace WebStorage
