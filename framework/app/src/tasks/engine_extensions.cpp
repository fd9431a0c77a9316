/*
 * Helpers over engine objects: awaiting an animation clip, switching and reparenting transforms,
 * and computing a scroll offset. The clip wait is a timed delay derived from clip length and
 * speed, not a signal from the animator.
 */
#include <engine/core/game_object.h>
#include <engine/ui/ui_system.h>
#include <fw/app/tasks/engine_extensions.h>

#include <chrono>
#include <stdexcept>

namespace fw::app::EngineExtensions {

engine::Task<void> PlayAwaitable(engine::Animator& animator, std::string clipName,
                                 engine::CancellationToken token) {
    // Playback is requested before the clip lookup, so the call has been made even when the lookup
    // throws.
    animator.Play(clipName);
    const engine::AnimationClip* clip = nullptr;
    float stateSpeed = 1.0f;
    if (const auto& controller = animator.Controller()) {
        for (const auto& candidate : controller->AnimationClips()) {
            if (candidate != nullptr && candidate->name == clipName) {
                clip = candidate.get();
                break;
            }
        }
        // The same name is used for clip and state; without a matching state the speed factor
        // stays 1.
        if (const engine::AnimatorState* state = controller->FindState(clipName)) {
            stateSpeed = state->speed;
        }
    }
    if (clip == nullptr) {
        throw std::runtime_error("Not found clip : " + clipName +
                                 " in animator : " + animator.gameObject().Name());
    }
    float speed = animator.speed * stateSpeed;
    // Written as a negation so that NaN is caught along with zero and negative speeds.
    if (!(speed > 0.0f)) {
        speed = 1.0f;  // a paused animator would never finish the clip; wait its length instead
    }
    // A clip of 1.5 s at animator speed 2 and state speed 1.5 runs at 3, so the wait is 500 ms.
    const auto milliseconds = static_cast<long long>(static_cast<double>(clip->length) / speed * 1000.0);
    co_await engine::Delay(std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0), token);
}

void SetActive(engine::Transform& transform, bool active) {
    transform.gameObject().SetActive(active);
}

void SetParentWithResetPosition(engine::Transform& transform, engine::Transform* parent) {
    // Parent first, so the reset values below are relative to the new parent and the object lands
    // on its origin.
    transform.SetParent(parent);
    transform.SetLocalRotation(engine::Quaternion::Identity());
    transform.SetLocalPosition(engine::Vector3(0.0f, 0.0f, 0.0f));
    transform.SetLocalScale(engine::Vector3(1.0f, 1.0f, 1.0f));
}

engine::Vector2 FitIntoView(engine::ui::ScrollRect& scrollRect, const engine::Transform& child) {
    // Refreshes the UI before the positions are read, so pending layout changes are not missed.
    engine::ui::UiSystem::Of(scrollRect.gameObject().Scenes())->ForceRefresh();
    const engine::ui::RectTransform* viewport = scrollRect.Viewport();
    const engine::Vector3 view = viewport != nullptr ? viewport->LocalPosition() : engine::Vector3{};
    const engine::Vector3 target = child.LocalPosition();
    // A viewport at (0, -20) and a child at (30, -200) give (-30, 220). The offset is only
    // returned; applying it is up to the caller.
    return engine::Vector2(-(view.x + target.x), -(view.y + target.y));
}

}  // namespace fw::app::EngineExtensions
