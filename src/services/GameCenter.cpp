#include "services/GameCenter.h"

#include <string>

#include "platform/Engine.h"
#include "platform/SettingsStore.h"

// Without a games service there is nobody to sign in with.
bool GameCenter::IsSignedIn() const { return false; }

void GameCenter::PostScore(int score, bool /*repost*/) {
    if (!IsSignedIn()) {
        Save(score);
        return;
    }
}

void GameCenter::Save(int score) {
    SettingsStore& store = engine().settings();
    const std::string key(pref);
    if (store.GetInt(key, 0) < score) store.SetInt(key, score);
}
