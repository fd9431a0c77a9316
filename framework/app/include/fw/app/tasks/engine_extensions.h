#pragma once
// Helpers on engine objects: play an animation and wait for it, show or hide an object, re-parent with a
// reset placement, and the scroll position that brings a child into view.
//
// Ownership: none kept. PlayAwaitable reads the animator only before its first suspension, so the animator
// may be destroyed while the task waits (pass the scene's lifetime token to end the wait with it).

#include <engine/core/transform.h>
#include <engine/render/animator.h>
#include <engine/tasks/task.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/scroll_rect.h>

#include <string>

namespace fw::app::EngineExtensions {

// Tells the animator to play the state named `clipName`, then waits for the clip of that name to play
// through: its length divided by the animator's speed times the state's speed (the clip's length at speed 1;
// a zero or negative speed counts as 1), in whole milliseconds, truncated. Fails with
// "Not found clip : <clipName> in animator : <object name>" when no clip of the controller has that name.
engine::Task<void> PlayAwaitable(engine::Animator& animator, std::string clipName,
                                 engine::CancellationToken token = {});

// Shows or hides the transform's object.
void SetActive(engine::Transform& transform, bool active);

// Re-parents `transform` under `parent` (null: a root of its scene), then resets its local rotation to
// identity, local position to zero and local scale to one, in that order.
void SetParentWithResetPosition(engine::Transform& transform, engine::Transform* parent);

// After laying out every canvas of the scroll area's world, the negated sum of the viewport's local position
// and the child's local position: the content position that brings `child` into view.
engine::Vector2 FitIntoView(engine::ui::ScrollRect& scrollRect, const engine::Transform& child);

}  // namespace fw::app::EngineExtensions
