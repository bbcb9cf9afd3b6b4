/*
 * Copies each Tutorial's scene setting into one engine-wide flag; the latest Awake wins.
 */
#include "services/Tutorial.h"

#include "platform/Engine.h"

bool& Tutorial::isTuto(Engine& engine) { return engine.State<Flag>().isTuto; }

void Tutorial::Awake() { isTuto(engine()) = isTutorial; }
