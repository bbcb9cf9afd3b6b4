#include "services/SaveGame.h"

#include "platform/Engine.h"
#include "platform/SettingsStore.h"

SettingsStore* SaveGame::Store() {
    Engine* engine = Engine::Current();
    return engine ? &engine->settings() : nullptr;
}

void SaveGame::Init() {
    _initialized = true;
    if (SettingsStore* store = Store()) _bestScore = store->GetInt(kBestScoreKey, 0);
}

int SaveGame::Gem() {
    if (!_initialized) Init();
    return _gem;
}

void SaveGame::SetGem(int value) { _gem = value; }

int SaveGame::BestScore() {
    if (!_initialized) Init();
    return _bestScore;
}

void SaveGame::SetBestScore(int value) {
    _bestScore = value;
    if (SettingsStore* store = Store()) store->SetInt(kBestScoreKey, value);
}

void SaveGame::ResetForTests() {
    _initialized = false;
    _gem = 0;
    _bestScore = 0;
}
