#pragma once
// The leaderboard drawn by the game, for games services that leave showing it to the game:
// when the service asks for it, a panel lists the best ten (rank, name, score) with the
// player's own entries highlighted, until the close button (or Esc). A shared (online)
// leaderboard also shows the player's own rank and the scores the server is still checking,
// and the panel redraws while open as the service's answers come in. RENAME opens a field
// to type another name in, so people sharing a computer can tell their scores apart.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Handle.h"
#include "platform/Types.h"

class GamesService;
class Panel;
class RenamePanel;
class Text;

class LeaderboardScreen : public Component {
public:
    static constexpr std::size_t kShown = 10;

    struct Row {
        Ref<Text> rank;
        Ref<Text> name;
        Ref<Text> score;
    };

    std::unique_ptr<Component> Clone() const override { return std::make_unique<LeaderboardScreen>(*this); }

    // Set in the scene. The panel is shown and hidden; this component's own object stays
    // active so it can notice a request.
    Ref<GameObject> panel;
    std::vector<Row> rows;
    Ref<Text> playerLabel;
    // The player's rank on a shared leaderboard and the scores still being checked.
    Ref<Text> statusLine;
    Color ownColor{1.0f, 0.82f, 0.3f, 1.0f};
    Color otherColor = Color::White();
    Ref<RenamePanel> renamePanel;

    void Start() override;
    void Update() override;

    bool IsOpen() const;
    // Bound to the close and rename buttons.
    void Close();
    void Rename();
    // The rename field closed: the name may be another.
    void Refreshed();

private:
    void Open();
    void Hide();
    Panel* PanelOf() const;
    // Fills the rows; returns how many entries are listed.
    std::size_t Refresh();
    // What the status line says for the service's answers (empty for a local leaderboard).
    static std::string StatusText(const GamesService& games);

    std::uint64_t shownRevision_ = 0;
};
