/*
 * Opens and closes the help card, and opens it unasked if the scene allows it and the stored flag
 * is 0.
 */
#include "screens/HelpPanel.h"

#include "platform/Engine.h"
#include "platform/SettingsStore.h"
#include "screens/Panel.h"

void HelpPanel::Start() {
    if (!showOnFirstStart) return;
    SettingsStore& settings = engine().settings();
    if (settings.GetInt(kSeenKey, 0) != 0) return;
    // Set before opening, so the card counts as seen even if it is never closed.
    settings.SetInt(kSeenKey, 1);
    Show();
}

void HelpPanel::Show() {
    if (Panel* p = panel.Get()) p->Open();
}

void HelpPanel::Close() {
    if (Panel* p = panel.Get()) p->Close();
}
