#pragma once
// Program-wide game state back to a fresh start, for fixtures of game tests.
#include "board/LevelManager.h"
#include "board/LevelUp.h"
#include "board/Tutorial.h"
#include "platform/Log.h"
#include "services/Admob.h"
#include "services/SFX.h"
#include "services/SaveGame.h"
#include "pieces/CameraColor.h"

inline void ResetGameState() {
    Log::SetQuiet(true);
    SFX::ResetForTests();
    Admob::ResetForTests();
    Tutorial::ResetForTests();
    LevelUp::ResetForTests();
    LevelManager::ResetForTests();
    SaveGame::ResetForTests();
    CameraColor::ResetForTests();
}
