/*
 * Updates the shown gem number every frame from the count in SaveGame.
 */
#include "screens/GemUI.h"

#include <string>

#include "platform/Engine.h"
#include "platform/Text.h"
#include "screens/Score.h"
#include "services/SaveGame.h"

void GemUI::Start() { SaveGame::Init(engine()); }

void GemUI::Update() {
    // The result goes back in on the next frame, so gem carries the counter's progress.
    gem = Score::RunCounter(gem, SaveGame::Gem(engine()), engine().time().deltaTime());
    if (Text* label = text.Get()) label->SetText(std::to_string(gem));
}
