/*
 * Asks the browser through two small JavaScript functions: an override wins over navigator.onLine,
 * and only links starting with http: or https: are opened.
 */
#include "devices/web/WebAppServices.h"

#include <emscripten/emscripten.h>

#include <string>

EM_JS(int, shunt_online, (), { return navigator.onLine ? 1 : 0; });

EM_JS(int, shunt_open_url, (const char* url), {
    const link = UTF8ToString(url);
    const lower = link.toLowerCase();
    if (lower.indexOf("http:") !== 0 && lower.indexOf("https:") !== 0) return 0;
    // With noopener the browser hands back no window, opened or not.
    window.open(link, '_blank', 'noopener');
    return 1;
});

int WebAppServices::NetworkReachability() {
    if (override_) return *override_;
    return shunt_online() ? 2 : 0;
}

bool WebAppServices::OpenURL(std::string_view url) {
    // A string_view need not end in a zero byte, which UTF8ToString relies on, so the link is
    // copied.
    const std::string link(url);
    return shunt_open_url(link.c_str()) != 0;
}
