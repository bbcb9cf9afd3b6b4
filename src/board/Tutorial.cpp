/*
 * Awake also clears the flag when the scene's setting is false.
 */
#include "board/Tutorial.h"

void Tutorial::Awake() { isTuto = isTutorial; }
