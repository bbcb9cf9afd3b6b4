/*
 * Edits a UTF-8 name in memory, key by key, and hands it to the games service only when Keep is
 * called. Begin loads the current name, opens the panel and asks for text input; Update applies
 * the frame's keys in order and redraws the field. Keep ends through Cancel, so both ways out drop
 * the text request and close the panel.
 */
#include "screens/RenamePanel.h"

#include "platform/AppControl.h"
#include "platform/Engine.h"
#include "platform/GamesService.h"
#include "platform/InputState.h"
#include "platform/Text.h"
#include "screens/Panel.h"

namespace {
// Code points in UTF-8 text.
std::size_t Length(const std::string& s) {
    std::size_t n = 0;
    // Bytes of the form 10xxxxxx continue a character, so only the others are counted: "é" is two
    // bytes but one code point.
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

void PopLast(std::string& s) {
    while (!s.empty()) {
        const auto c = static_cast<unsigned char>(s.back());
        s.pop_back();
        // Stops once a lead byte is gone. For "é" (C3 A9) A9 goes first, then C3 ends the loop; an
        // empty string is left as it is.
        if ((c & 0xC0) != 0x80) return;
    }
}

void Append(std::string& s, int code) {
    const auto u = static_cast<unsigned>(code);
    if (u < 0x80) {
        s += static_cast<char>(u);
    } else if (u < 0x800) {
        s += static_cast<char>(0xC0 | (u >> 6));
        s += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        // U+20AC, for example, becomes E2 82 AC: the top 4 bits, then two groups of 6.
        s += static_cast<char>(0xE0 | (u >> 12));
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (u >> 18));
        s += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (u & 0x3F));
    }
}

std::string Trimmed(const std::string& s) {
    const std::size_t a = s.find_first_not_of(' ');
    // Nothing but spaces gives an empty name, which Keep ignores.
    if (a == std::string::npos) return {};
    // For "  Al  " the first letter is at 2 and the last at 3, so 3 - 2 + 1 = 2 characters are
    // kept.
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}
}  // namespace

void RenamePanel::Awake() {
    if (Panel* panel = gameObject().GetComponent<Panel>()) {
        Bind(panel->onBack, &RenamePanel::Cancel);
        Bind(panel->onSubmit, &RenamePanel::Keep);
    }
}

void RenamePanel::Begin() {
    typed_ = engine().games().PlayerName();
    fresh_ = true;
    ShowField();
    if (Panel* panel = gameObject().GetComponent<Panel>()) panel->Open();
    engine().State<AppControl>().wantsText = true;
}

void RenamePanel::Update() {
    const InputState& in = engine().input();
    for (int code : in.KeysDown()) {
        if (fresh_ && (code == KeyCode::Backspace || KeyCode::IsTyped(code))) {
            fresh_ = false;
            typed_.clear();
            // Backspace on the untouched name clears it whole and is then used up; a typed key
            // goes on to be added below.
            if (code == KeyCode::Backspace) continue;
        }
        if (code == KeyCode::Backspace) {
            PopLast(typed_);
        } else if (KeyCode::IsTyped(code)) {
            const int point = code - KeyCode::kTyped;
            // Printable characters only: no control codes, no surrogates.
            if (point < 0x20 || point == 0x7F || (point >= 0xD800 && point <= 0xDFFF)) continue;
            // The limit counts code points, not bytes, so accented letters cost no more than plain
            // ones.
            if (Length(typed_) >= kMaxLength) continue;
            Append(typed_, point);
        }
    }
    ShowField();
}

void RenamePanel::ShowField() {
    // The underscore is a drawn cursor and never enters typed_.
    if (Text* t = field.Get()) t->SetText(typed_ + "_");
}

void RenamePanel::Keep() {
    const std::string name = Trimmed(typed_);
    // An empty name keeps the old one.
    if (!name.empty() && name != engine().games().PlayerName()) engine().games().SetPlayerName(name);
    Cancel();
}

void RenamePanel::Cancel() {
    engine().State<AppControl>().wantsText = false;
    if (Panel* panel = gameObject().GetComponent<Panel>()) panel->Close();
}
