#include "screens/Shop.h"

// Both steps are empty on purpose; the component only marks where the shop sits.
void Shop::Start() {}

void Shop::Update() {}
