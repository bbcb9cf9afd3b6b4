#pragma once
// The level-up announcement. Every frame it compares the score with the current level's
// threshold; on reaching it, the announcement shows (text, size bounce, sound), the level
// advances and `onLevelUp` is raised. While it runs, `isRun` holds moves and the spawner.
// At the top of the table there is no next level, so nothing more is announced there.
// The flag and the event belong to the running game (its engine) and outlive its scenes
// (blocks subscribe to the event in code).
#include <memory>

#include "pieces/LevelManager.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Types.h"

class AudioSource;
class Engine;
class ScoreCounter;
class Text;

class LevelUp : public Component {
public:
    static constexpr float kGrowth = 10.0f;       // the announcement starts at this many times its size
    static constexpr float kReducedGrowth = 2.0f; // with reduced motion
    static constexpr float kShrinkTime = 0.5f;    // seconds back to its resting size

    std::unique_ptr<Component> Clone() const override { return std::make_unique<LevelUp>(*this); }

    // Raised after each level-up with the new level index.
    static LevelUpEvent& onLevelUp(Engine& engine) { return LevelManager::onLevelUp(engine); }
    // True while an announcement runs: moves are refused and the spawner waits.
    static bool& isRun(Engine& engine);

    // Set in the scene: the counter whose score is watched.
    Ref<ScoreCounter> score;

    void Start() override;
    void Update() override;

private:
    // Completion of the shrink: the announcement is over.
    void OneDone();

    Ref<AudioSource> audio;
    Ref<Text> text;
    Vector3 scale{1.0f};

    // Kept in the engine.
    struct Running {
        bool isRun = false;
    };
};
