/*
 * Serves one constant level table to the whole process, and keeps the index, the current row and
 * the event separately for each engine. SetCurrentLevelIndex writes index and row together, so the
 * two agree from its first success on. Before that the index already reads 0 while CurrentLevel
 * throws, and HasCurrentLevel tells the two states apart. Setting the index does not raise
 * onLevelUp.
 */
#include "pieces/LevelManager.h"

#include <string>

#include "platform/Engine.h"
#include "platform/Log.h"

const std::vector<Level>& LevelManager::levels() {
    // Each row goes through the checks of Level's constructor, so a chance outside its range
    // throws at the first call of levels().
    static const std::vector<Level> table = [] {
        std::vector<Level> rows;
        rows.reserve(33);
        // The columns are score, rate and blockRate. The score rises with every row and neither
        // chance ever falls, which new rows should keep to.
        rows.emplace_back(10, 0.5f, 0.0f);
        rows.emplace_back(25, 0.5f, 0.05f);
        rows.emplace_back(50, 0.55f, 0.05f);
        rows.emplace_back(70, 0.55f, 0.1f);
        rows.emplace_back(100, 0.6f, 0.1f);
        rows.emplace_back(125, 0.65f, 0.1f);
        rows.emplace_back(150, 0.7f, 0.1f);
        rows.emplace_back(180, 0.7f, 0.15f);
        rows.emplace_back(200, 0.75f, 0.15f);
        rows.emplace_back(225, 0.8f, 0.15f);
        rows.emplace_back(250, 0.8f, 0.15f);
        rows.emplace_back(300, 0.8f, 0.2f);
        rows.emplace_back(333, 0.825f, 0.2f);
        rows.emplace_back(360, 0.85f, 0.2f);
        rows.emplace_back(400, 0.85f, 0.2f);
        rows.emplace_back(430, 0.875f, 0.2f);
        rows.emplace_back(470, 0.875f, 0.25f);
        rows.emplace_back(500, 0.9f, 0.25f);
        rows.emplace_back(550, 0.9f, 0.25f);
        rows.emplace_back(600, 0.9f, 0.25f);
        rows.emplace_back(650, 0.9125f, 0.25f);
        rows.emplace_back(680, 0.9125f, 0.25f);
        rows.emplace_back(700, 0.9125f, 0.275f);
        rows.emplace_back(720, 0.925f, 0.275f);
        rows.emplace_back(775, 0.925f, 0.275f);
        rows.emplace_back(825, 0.925f, 0.275f);
        rows.emplace_back(870, 0.95f, 0.275f);
        rows.emplace_back(900, 0.95f, 0.3f);
        rows.emplace_back(950, 0.95f, 0.3f);
        rows.emplace_back(1000, 0.95f, 0.3f);
        rows.emplace_back(1050, 0.96f, 0.3f);
        rows.emplace_back(1100, 0.965f, 0.3f);
        rows.emplace_back(1150, 0.97f, 0.3f);
        return rows;
    }();
    return table;
}

int LevelManager::CurrentLevelIndex(Engine& engine) { return engine.State<Current>().currentLevelIndex_; }

void LevelManager::SetCurrentLevelIndex(Engine& engine, int value) {
    Current& current = engine.State<Current>();
    // With 33 rows, 0 to 32 pass.
    if (value < 0 || value > LastLevelIndex()) {
        Log::Error("LevelManager: there is no level " + std::to_string(value) + "; the level index stays " +
                   std::to_string(current.currentLevelIndex_));
        return;
    }
    current.currentLevelIndex_ = value;
    // Level has const members and cannot be assigned, so emplace destroys the old row and copies
    // the new one in. Do not hold a reference from CurrentLevel across this call.
    current.currentLevel_.emplace(levels()[static_cast<std::size_t>(value)]);
}

const Level& LevelManager::CurrentLevel(Engine& engine) {
    const Current& current = engine.State<Current>();
    if (!current.currentLevel_)
        throw std::logic_error("LevelManager: the current level is read before the index was assigned");
    return *current.currentLevel_;
}

bool LevelManager::HasCurrentLevel(Engine& engine) { return engine.State<Current>().currentLevel_.has_value(); }

LevelUpEvent& LevelManager::onLevelUp(Engine& engine) { return engine.State<Current>().onLevelUp; }
