#pragma once
// Trigger contacts: once per frame, pairs of active colliders that began to overlap since
// the previous step raise OnTriggerEnter on the components of both objects.
#include <cstdint>
#include <vector>

#include "platform/Collider.h"
#include "platform/Handle.h"

class Engine;
class Collider;

class TriggerWorld {
public:
    TriggerWorld();
    void Step(Engine& engine);
    std::size_t ContactCount() const { return previous_.size(); }

private:
    struct Key {
        ObjectId a, b;
        const Collider* ca;
        const Collider* cb;
        friend bool operator==(const Key&, const Key&) = default;
    };
    std::vector<Collider*> colliders_;
    std::vector<WorldShape> shapes_;
    std::vector<Key> current_;
    std::vector<Key> previous_;
};
