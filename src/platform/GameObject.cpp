/*
 * Takes an engine slot when an object is built and gives it back when it ends, keeps parent and
 * child pointers consistent as objects go, and hands attached or newly active components to the
 * engine. Activity is worked out along the parent chain, so one flag governs a whole subtree.
 */
#include "platform/GameObject.h"

#include "platform/Engine.h"

GameObject::GameObject(Engine& engine, std::string name)
    : engine_(&engine), slots_(&engine.slots()), id_(slots_->Acquire(this)), name_(std::move(name)), transform_(*this) {
    components_.reserve(4);
}

GameObject::~GameObject() {
    if (!detached_) slots_->Release(id_);
    // Unlink so that no transform keeps a pointer to this one.
    if (transform_.parent_) {
        auto& siblings = transform_.parent_->children_;
        for (std::size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i] == &transform_) {
                // Erasing in place keeps the other siblings in order.
                siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
    }
    // The children are not destroyed here; they become roots.
    for (Transform* child : transform_.children_) child->parent_ = nullptr;
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->transform_.parent_ ? o->transform_.parent_->owner_ : nullptr)
        if (!o->active_) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (active_ == active) return;
    // Set before the check below, which reads this flag too; under an inactive parent nothing
    // wakes.
    active_ = active;
    // Components of objects that were inactive when created wake when first active.
    if (active && activeInHierarchy()) engine_->AwakeHierarchy(*this);
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    component->owner_ = this;
    // Taken before the move, which leaves `component` null.
    Component& c = *component;
    components_.push_back(std::move(component));
    engine_->OnAttached(c);
}

// Searches a child's whole subtree before its next sibling, and never tests this object's own
// name.
GameObject* GameObject::FindChild(std::string_view name) const {
    for (Transform* child : transform_.children()) {
        if (child->gameObject().name() == name) return &child->gameObject();
        if (GameObject* deeper = child->gameObject().FindChild(name)) return deeper;
    }
    return nullptr;
}
