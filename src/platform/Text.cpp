#include "platform/Text.h"

#include <atomic>
#include <utility>

namespace {
// Versions only need to differ, also between engines on other threads; no game reads them.
std::atomic<std::uint64_t> g_lastVersion{0};
}  // namespace

Text::Text() { Bump(); }

Text::Text(std::string initialText, float size) : text_(std::move(initialText)), fontSize_(size) { Bump(); }

void Text::Bump() { version_ = ++g_lastVersion; }

void Text::SetText(std::string value) {
    if (value == text_) return;
    text_ = std::move(value);
    Bump();
}

void Text::SetFontSize(float size) {
    if (size == fontSize_) return;
    fontSize_ = size;
    Bump();
}

void Text::SetBold(bool value) {
    if (value == bold_) return;
    bold_ = value;
    Bump();
}
