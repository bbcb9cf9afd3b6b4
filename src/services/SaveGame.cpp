/*
 * Keeps gems and the best score per engine. Only the best score is stored; gems last as long as
 * the engine's state.
 */
#include "services/SaveGame.h"

#include "platform/Engine.h"
#include "platform/SettingsStore.h"

void SaveGame::Init(Engine& engine) {
    Progress& progress = engine.State<Progress>();
    progress._initialized = true;
    progress._bestScore = engine.settings().GetInt(kBestScoreKey, 0);
}

int SaveGame::Gem(Engine& engine) {
    if (!engine.State<Progress>()._initialized) Init(engine);
    return engine.State<Progress>()._gem;
}

void SaveGame::SetGem(Engine& engine, int value) { engine.State<Progress>()._gem = value; }

int SaveGame::BestScore(Engine& engine) {
    if (!engine.State<Progress>()._initialized) Init(engine);
    return engine.State<Progress>()._bestScore;
}

void SaveGame::SetBestScore(Engine& engine, int value) {
    engine.State<Progress>()._bestScore = value;
    // Storing the value as well means a first read that still runs Init gets the same score back.
    engine.settings().SetInt(kBestScoreKey, value);
}
