#include "board/LevelUp.h"

void LevelUp::ResetForTests() {
    isRun = false;
    onLevelUp.UnbindAll();
}
