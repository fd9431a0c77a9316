// Tweens over scene and UI objects: each keeps its object and the object's id in its record's slot, so a
// destroyed object stops the tween silently instead of being written through a dangling pointer. No
// std::function: the getter and setter are plain functions made from captureless lambdas.
#include <engine/core/object.h>
#include <engine/core/player.h>
#include <engine/core/transform.h>
#include <engine/ui/canvas.h>
#include <engine/ui/graphic.h>
#include <engine/ui/rect_transform.h>

#include <cstring>

#include "engine/tween/tween.h"

namespace engine {

namespace {

using detail::Pack;

// Moving a UI object through the Transform API is invisible to the UI system's caches, so a tween of a
// RectTransform tells them after each write. Whether it is one is settled when the tween is made: the
// tween stops once its object is gone, and an object never changes its type.
struct TouchesUi {
    void operator()() const { ui::MarkUiDirty(); }
};

}  // namespace

template <typename Get, typename Set>
TweenHandle TweenManager::TransformTween(Transform& target, Get get, Set set, Vector3 to, float duration) {
    if (ui::AsRect(target) != nullptr) {
        return ObjectTween(target, get, set, to, duration, TouchesUi{});
    }
    return ObjectTween(target, get, set, to, duration, detail::NothingAfterWrite{});
}

// Get, Set and After are captureless, so a default-constructed one is the function itself.
template <typename T, typename Get, typename Set, typename V, typename After>
TweenHandle TweenManager::ObjectTween(T& target, Get, Set, V to, float duration, After) {
    static_assert(std::is_empty_v<Get> && std::is_empty_v<Set> && std::is_empty_v<After>,
                  "object tween accessors capture nothing");
    const auto get = [](void* object) { return Pack(Get{}(*static_cast<T*>(object))); };
    if constexpr (std::is_same_v<V, float>) {
        const detail::TweenSink::ScalarCall set = [](const void* closure, float value) {
            const detail::TweenObjectSlot* slot = nullptr;
            std::memcpy(&slot, closure, sizeof(slot));
            Set{}(*static_cast<T*>(slot->object), value);
            After{}();
        };
        return StartObject(Pack(to), duration, static_cast<void*>(&target), target.Id(), nullptr, set, +get,
                           &target);
    } else {
        const auto set = [](const void* closure, float x, float y, float z, float w) {
            const detail::TweenObjectSlot* slot = nullptr;
            std::memcpy(&slot, closure, sizeof(slot));
            // The manager checked the slot's id just before this call (every frame, and before the end
            // value).
            Set{}(*static_cast<T*>(slot->object), detail::Unpack<V>(TweenValue{{x, y, z, w}}));
            After{}();
        };
        return StartObject(Pack(to), duration, static_cast<void*>(&target), target.Id(), +set, nullptr, +get,
                           &target);
    }
}

TweenHandle TweenManager::Move(Transform& target, Vector3 to, float duration) {
    return TransformTween(
        target, [](Transform& t) { return t.Position(); }, [](Transform& t, Vector3 v) { t.SetPosition(v); },
        to, duration);
}

TweenHandle TweenManager::LocalMove(Transform& target, Vector3 to, float duration) {
    return TransformTween(
        target, [](Transform& t) { return t.LocalPosition(); },
        [](Transform& t, Vector3 v) { t.SetLocalPosition(v); }, to, duration);
}

TweenHandle TweenManager::Scale(Transform& target, Vector3 to, float duration) {
    return TransformTween(
        target, [](Transform& t) { return t.LocalScale(); },
        [](Transform& t, Vector3 v) { t.SetLocalScale(v); }, to, duration);
}

TweenHandle TweenManager::LocalRotate(Transform& target, Vector3 toEuler, float duration) {
    return TransformTween(
        target, [](Transform& t) { return t.LocalEulerAngles(); },
        [](Transform& t, Vector3 v) { t.SetLocalEulerAngles(v); }, toEuler, duration);
}

TweenHandle TweenManager::Fade(ui::CanvasGroup& target, float to, float duration) {
    return ObjectTween(
        target, [](ui::CanvasGroup& g) { return g.Alpha(); },
        [](ui::CanvasGroup& g, float v) { g.SetAlpha(v); }, to, duration);
}

TweenHandle TweenManager::Fade(ui::Graphic& target, float to, float duration) {
    return ObjectTween(
        target, [](ui::Graphic& g) { return g.GetColor().a; },
        [](ui::Graphic& g, float v) {
            Color c = g.GetColor();
            c.a = v;
            g.SetColor(c);
        },
        to, duration);
}

TweenHandle TweenManager::ColorTo(ui::Graphic& target, Color to, float duration) {
    return ObjectTween(
        target, [](ui::Graphic& g) { return g.GetColor(); }, [](ui::Graphic& g, Color v) { g.SetColor(v); },
        to, duration);
}

TweenHandle TweenManager::Size(ui::RectTransform& target, Vector2 to, float duration) {
    return ObjectTween(
        target, [](ui::RectTransform& r) { return r.SizeDelta(); },
        [](ui::RectTransform& r, Vector2 v) { r.SetSizeDelta(v); }, to, duration);
}

TweenHandle TweenManager::AnchorPos(ui::RectTransform& target, Vector2 to, float duration) {
    return ObjectTween(
        target, [](ui::RectTransform& r) { return r.AnchoredPosition(); },
        [](ui::RectTransform& r, Vector2 v) { r.SetAnchoredPosition(v); }, to, duration);
}

TweenHandle TweenManager::Fill(ui::Image& target, float to, float duration) {
    return ObjectTween(
        target, [](ui::Image& i) { return i.FillAmount(); },
        [](ui::Image& i, float v) { i.SetFillAmount(v); }, to, duration);
}

void TweenManager::Attach(Player& player) {
    Detach();
    player_ = &player;
    hook_ = player.AddFrameHook(FramePhase::Tweens, [this] {
        const Time& time = player_->GetTime();
        Update(time.DeltaTime(), time.UnscaledDeltaTime());
    });
    stopped_ = player.Stopped().Connect([this] {
        player_ = nullptr;
        hook_.Disconnect();
    });
}

void TweenManager::Detach() {
    hook_.Disconnect();
    player_ = nullptr;
    stopped_.Disconnect();
}

}  // namespace engine
