/*
 * Keeps the leaderboard panel in step with the games service: Update compares the service's
 * request with what is on screen and opens, hides or refills the panel to match. The request
 * decides, so closing goes through the service as well as the panel. Refresh copies entries,
 * player name and status into the labels and notes the revision it drew, which is how Update knows
 * when to draw again.
 */
#include "screens/LeaderboardScreen.h"

#include <algorithm>

#include "platform/Engine.h"
#include "platform/GamesService.h"
#include "platform/Text.h"
#include "screens/Panel.h"
#include "screens/RenamePanel.h"

Panel* LeaderboardScreen::PanelOf() const {
    GameObject* p = panel.Get();
    return p ? p->GetComponent<Panel>() : nullptr;
}

void LeaderboardScreen::Start() {
    if (GameObject* p = panel.Get()) p->SetActive(false);
    // Esc on the panel is its CLOSE: the service is told too.
    if (Panel* p = PanelOf()) Bind(p->onBack, &LeaderboardScreen::Close);
    if (RenamePanel* rename = renamePanel.Get())
        if (Panel* p = rename->gameObject().GetComponent<Panel>()) Bind(p->onClosed, &LeaderboardScreen::Refreshed);
}

void LeaderboardScreen::Refreshed() { Refresh(); }

void LeaderboardScreen::Hide() {
    // An open rename field is cancelled first, so that it does not stay up without the
    // leaderboard.
    if (RenamePanel* rename = renamePanel.Get())
        if (rename->gameObject().activeSelf()) rename->Cancel();
    if (Panel* p = PanelOf())
        p->Close();
    else if (GameObject* o = panel.Get())
        o->SetActive(false);
}

bool LeaderboardScreen::IsOpen() const {
    // Read from the object's active flag, so it also holds for a panel object without a Panel
    // component.
    const GameObject* p = panel.Get();
    return p && p->activeSelf();
}

void LeaderboardScreen::Update() {
    GamesService& games = engine().games();
    const bool requested = games.LeaderboardRequested();
    if (requested && !IsOpen())
        Open();
    else if (!requested && IsOpen())
        Hide();
    else if (IsOpen() && games.LeaderboardRevision() != shownRevision_)
        Refresh();  // the board, the rank or a check came in
}

void LeaderboardScreen::Open() {
    GameObject* p = panel.Get();
    if (!p) return;
    // Filled before it is shown, so no rows from an earlier opening appear; the count goes into
    // the trace below.
    const std::size_t listed = Refresh();
    if (Panel* owned = PanelOf())
        owned->Open();
    else
        p->SetActive(true);
    if (engine().Tracing()) engine().TraceEvent("leaderboard", {{"entries", listed}});
}

void LeaderboardScreen::Close() {
    // Hiding alone would leave the request standing, and the next Update would open the panel
    // again.
    engine().games().CloseLeaderboard();
    Hide();
}

void LeaderboardScreen::Rename() {
    if (RenamePanel* rename = renamePanel.Get()) rename->Begin();
}

std::size_t LeaderboardScreen::Refresh() {
    GamesService& games = engine().games();
    const std::vector<LeaderboardEntry> top = games.Top(kShown);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        // Rows beyond the list get no entry and are written blank, which clears what they showed
        // before. With 3 entries that is every row from index 3 on.
        const LeaderboardEntry* entry = i < top.size() ? &top[i] : nullptr;
        const Color color = entry && entry->own ? ownColor : otherColor;
        // An entry without a positive rank is numbered by its place in the list: index 4 shows 5.
        const std::string rank = entry ? std::to_string(entry->rank > 0 ? entry->rank : static_cast<std::int64_t>(i + 1)) : "";
        std::string name = entry ? entry->name : "";
        // An empty leaderboard uses the first row's name for its message.
        if (!entry && i == 0 && top.empty()) name = "No scores yet";
        const std::string score = entry ? std::to_string(entry->score) : "";
        if (Text* t = row.rank.Get()) {
            t->SetText(rank);
            t->color = color;
        }
        if (Text* t = row.name.Get()) {
            t->SetText(name);
            t->color = color;
        }
        if (Text* t = row.score.Get()) {
            t->SetText(score);
            t->color = color;
        }
    }
    if (Text* t = playerLabel.Get()) t->SetText("You: " + games.PlayerName());
    if (Text* t = statusLine.Get()) t->SetText(StatusText(games));
    // Open comes through here too, so the Update after it does not redraw unless something new has
    // come in.
    shownRevision_ = games.LeaderboardRevision();
    return top.size();
}

std::string LeaderboardScreen::StatusText(const GamesService& games) {
    std::string text;
    // A rank of 0 or less is left out, even when the service has an entry for the player.
    if (const std::optional<LeaderboardEntry> own = games.OwnEntry(); own && own->rank > 0)
        text = "Your rank: " + std::to_string(own->rank) + " (" + std::to_string(own->score) + ")";
    // The separator goes in only between two parts, so pending scores alone start the line. One
    // reads "1 score pending", two read "2 scores pending".
    if (const std::size_t pending = games.PendingScores(); pending > 0) {
        if (!text.empty()) text += "  \xC2\xB7  ";
        text += std::to_string(pending) + (pending == 1 ? " score" : " scores") + " pending";
    }
    return text;
}
