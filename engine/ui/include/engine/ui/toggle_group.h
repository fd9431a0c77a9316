#pragma once
// ToggleGroup: at most one of its toggles is on. Turning one on switches the others off, each with its
// own value-changed callback; with AllowSwitchOff false a click on the toggle that is on leaves it on.
//
// Ownership: component owned by its GameObject. Toggles are borrowed; a toggle that dies is dropped.

#include <engine/core/component.h>
#include <engine/core/object.h>

#include <vector>

namespace engine::ui {

class Toggle;

class ToggleGroup : public Component {
  public:
    ToggleGroup() = default;

    // Sets the toggle's group to this one (leaving any earlier group).
    void RegisterToggle(Toggle& toggle);
    void UnregisterToggle(Toggle& toggle);
    // Switches every other toggle of the group off.
    void NotifyToggleOn(Toggle& toggle);
    void SetAllTogglesOff();

    bool AllowSwitchOff() const { return allowSwitchOff_; }
    void SetAllowSwitchOff(bool allow) { allowSwitchOff_ = allow; }
    bool AnyTogglesOn() const { return ActiveToggle() != nullptr; }
    Toggle* ActiveToggle() const;
    std::size_t Count() const;

  private:
    friend class Toggle;
    void Forget(Toggle& toggle);

    std::vector<WeakRef<Toggle>> toggles_;
    bool allowSwitchOff_ = false;
};

}  // namespace engine::ui
