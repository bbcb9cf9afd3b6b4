/*
 * Polls the level each frame but rewrites the label only on a change; shown_ starts at -1, so
 * index 0 is written too, as "LEVEL 1".
 */
#include "screens/LevelLabel.h"

#include <string>

#include "pieces/LevelManager.h"
#include "platform/GameObject.h"
#include "platform/Text.h"

void LevelLabel::Update() {
    const int level = LevelManager::CurrentLevelIndex(engine());
    if (level == shown_) return;
    shown_ = level;
    if (Text* t = gameObject().GetComponent<Text>()) t->SetText("LEVEL " + std::to_string(level + 1));
}
