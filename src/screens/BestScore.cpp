/*
 * Writes the saved best score into the label on its own object at scene start.
 */
#include "screens/BestScore.h"

#include <string>

#include "platform/GameObject.h"
#include "platform/Text.h"
#include "services/SaveGame.h"

void BestScore::Start() {
    if (Text* label = gameObject().GetComponent<Text>()) label->SetText(std::to_string(SaveGame::BestScore(engine())));
}
