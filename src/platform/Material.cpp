/*
 * Keeps the base colour in its own field and other named colours in a list searched front to back;
 * the base name is diverted before each search, so it never enters the list.
 */
#include "platform/Material.h"

namespace {
constexpr std::string_view kBaseColor = "_Color";
}  // namespace

void Material::SetColor(std::string_view property, Color c) {
    if (property == kBaseColor) {
        color = c;
        return;
    }
    for (auto& [name, value] : colors_)
        if (name == property) {
            value = c;
            return;
        }
    // Reached only when no entry matched, so each name appears once.
    colors_.emplace_back(std::string(property), c);
}

Color Material::GetColor(std::string_view property, Color fallback) const {
    if (property == kBaseColor) return color;
    for (const auto& [name, value] : colors_)
        if (name == property) return value;
    return fallback;
}

bool Material::HasColor(std::string_view property) const {
    if (property == kBaseColor) return true;
    for (const auto& entry : colors_)
        if (entry.first == property) return true;
    return false;
}
