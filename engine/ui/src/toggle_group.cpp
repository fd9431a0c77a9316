/*
 * Keeps its member toggles exclusive by switching the others off when one reports that it turned
 * on. Membership is held on both sides, so registering and unregistering go through
 * Toggle::SetGroup, which calls back to update the list of weak references here.
 */
#include "engine/ui/toggle_group.h"

#include <algorithm>

#include "engine/ui/selectable.h"

namespace engine::ui {

void ToggleGroup::RegisterToggle(Toggle& toggle) {
    if (toggle.Group() != this) {
        toggle.SetGroup(this);
        return;  // SetGroup registers
    }
    if (std::none_of(toggles_.begin(), toggles_.end(),
                     [&](const WeakRef<Toggle>& t) { return t.Get() == &toggle; })) {
        toggles_.push_back(&toggle);
    }
}

void ToggleGroup::UnregisterToggle(Toggle& toggle) {
    if (toggle.Group() == this) {
        toggle.SetGroup(nullptr);  // calls Forget
    } else {
        Forget(toggle);
    }
}

void ToggleGroup::Forget(Toggle& toggle) {
    // Entries whose toggle is already gone are swept out on the same pass.
    std::erase_if(toggles_,
                  [&](const WeakRef<Toggle>& t) { return t.Get() == nullptr || t.Get() == &toggle; });
}

void ToggleGroup::NotifyToggleOn(Toggle& toggle) {
    // By index, re-reading the size: a callback may register or unregister toggles (no copy, so a page
    // change allocates nothing).
    for (std::size_t i = 0; i < toggles_.size(); ++i) {
        Toggle* other = toggles_[i].Get();
        if (other != nullptr && other != &toggle && other->IsOn()) {
            other->SetIsOn(false);
        }
    }
    // A callback in the loop may have switched this toggle off; it is put back on so the group
    // keeps a selection.
    if (!toggle.IsOn()) {
        toggle.SetIsOn(true);
    }
}

void ToggleGroup::SetAllTogglesOff() {
    const bool allow = allowSwitchOff_;
    allowSwitchOff_ = true;
    // Iterates over a copy because callbacks may change the membership.
    const std::vector<WeakRef<Toggle>> toggles = toggles_;
    for (const WeakRef<Toggle>& ref : toggles) {
        if (Toggle* toggle = ref.Get()) {
            toggle->SetIsOn(false);
        }
    }
    allowSwitchOff_ = allow;
}

Toggle* ToggleGroup::ActiveToggle() const {
    // The earliest registered wins if several are on.
    for (const WeakRef<Toggle>& ref : toggles_) {
        if (Toggle* toggle = ref.Get(); toggle != nullptr && toggle->IsOn()) {
            return toggle;
        }
    }
    return nullptr;
}

std::size_t ToggleGroup::Count() const {
    return static_cast<std::size_t>(std::count_if(
        toggles_.begin(), toggles_.end(), [](const WeakRef<Toggle>& t) { return t.Get() != nullptr; }));
}

}  // namespace engine::ui
