/*
 * Opens HTTP connections through a separately loaded module, so the network libraries come into
 * the process on the first call to OpenHttpTransport. Load finds the module and its factory once,
 * and each later call reuses that factory, or the stored failure text, to make a transport owned
 * by the caller.
 */
#include "devices/online/HttpTransport.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <mutex>

namespace {
constexpr const char* kModule = "libshunt_http.so";

// The module beside the program, else wherever the loader looks.
std::string ModulePath() {
    char exe[PATH_MAX];
    // readlink adds no terminator, so the path is built from the returned length. From
    // /opt/game/run the result is /opt/game/libshunt_http.so.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return kModule;
    std::string path(exe, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(kModule) : path.substr(0, slash + 1) + kModule;
}

using OpenFn = HttpTransport* (*)(const HttpOptions*);

// Loaded once and kept: the module's code must outlive every connection it made.
OpenFn Load(std::string* why) {
    static std::once_flag once;
    static OpenFn open = nullptr;
    static std::string failure;
    // Runs once even with several threads calling; a failed load is remembered too, not tried
    // again.
    std::call_once(once, [] {
        void* handle = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) handle = dlopen(kModule, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* e = dlerror();
            failure = std::string("the network module could not be loaded (") + (e ? e : kModule) + ")";
            return;
        }
        open = reinterpret_cast<OpenFn>(dlsym(handle, "ShuntOpenHttpTransport"));
        if (!open) failure = std::string("the network module has no ShuntOpenHttpTransport (") + kModule + ")";
    });
    if (!open && why) *why = failure;
    return open;
}
}  // namespace

std::unique_ptr<HttpTransport> OpenHttpTransport(const HttpOptions& options, std::string* why) {
    const OpenFn open = Load(why);
    if (!open) return nullptr;
    std::unique_ptr<HttpTransport> transport(open(&options));
    if (!transport && why) *why = "the network module could not open " + options.origin;
    return transport;
}
