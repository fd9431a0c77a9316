// Tweens over scene and UI objects: each holds a WeakRef to its object, so a destroyed object stops the
// tween silently instead of being written through a dangling pointer.
#include <engine/core/object.h>
#include <engine/core/player.h>
#include <engine/core/transform.h>
#include <engine/ui/canvas.h>
#include <engine/ui/graphic.h>
#include <engine/ui/rect_transform.h>

#include "engine/tween/tween.h"

namespace engine {

namespace {

using detail::Pack;

template <typename T>
TweenManager::AliveCheck AliveOf(const WeakRef<T>& ref) {
    return [ref] { return !ref.Expired(); };
}

// Moving a UI object through the Transform API is invisible to the UI system's caches; tell it.
void Touched(Transform& t) {
    if (ui::AsRect(t) != nullptr) {
        ui::MarkUiDirty();
    }
}

template <typename T, typename Get, typename Set, typename V>
TweenHandle ObjectTween(TweenManager& tweens, T& target, Get get, Set set, V to, float duration) {
    WeakRef<T> ref(target);
    auto getter = [ref, get]() {
        T* t = ref.Get();
        return t != nullptr ? Pack(get(*t)) : TweenValue{};
    };
    using Setter = std::function<void(V)>;
    Setter setter = [ref, set](V v) {
        if (T* t = ref.Get()) {
            set(*t, v);
        }
    };
    return tweens.Start({}, getter, Pack(to), duration, TweenManager::Setter(std::move(setter)), AliveOf(ref),
                        &target);
}

}  // namespace

TweenHandle TweenManager::Move(Transform& target, Vector3 to, float duration) {
    return ObjectTween(
        *this, target, [](Transform& t) { return t.Position(); },
        [](Transform& t, Vector3 v) {
            t.SetPosition(v);
            Touched(t);
        },
        to, duration);
}

TweenHandle TweenManager::LocalMove(Transform& target, Vector3 to, float duration) {
    return ObjectTween(
        *this, target, [](Transform& t) { return t.LocalPosition(); },
        [](Transform& t, Vector3 v) {
            t.SetLocalPosition(v);
            Touched(t);
        },
        to, duration);
}

TweenHandle TweenManager::Scale(Transform& target, Vector3 to, float duration) {
    return ObjectTween(
        *this, target, [](Transform& t) { return t.LocalScale(); },
        [](Transform& t, Vector3 v) {
            t.SetLocalScale(v);
            Touched(t);
        },
        to, duration);
}

TweenHandle TweenManager::LocalRotate(Transform& target, Vector3 toEuler, float duration) {
    return ObjectTween(
        *this, target, [](Transform& t) { return t.LocalEulerAngles(); },
        [](Transform& t, Vector3 v) {
            t.SetLocalEulerAngles(v);
            Touched(t);
        },
        toEuler, duration);
}

TweenHandle TweenManager::Fade(ui::CanvasGroup& target, float to, float duration) {
    return ObjectTween(
        *this, target, [](ui::CanvasGroup& g) { return g.Alpha(); },
        [](ui::CanvasGroup& g, float v) { g.SetAlpha(v); }, to, duration);
}

TweenHandle TweenManager::Fade(ui::Graphic& target, float to, float duration) {
    return ObjectTween(
        *this, target, [](ui::Graphic& g) { return g.GetColor().a; },
        [](ui::Graphic& g, float v) {
            Color c = g.GetColor();
            c.a = v;
            g.SetColor(c);
        },
        to, duration);
}

TweenHandle TweenManager::ColorTo(ui::Graphic& target, Color to, float duration) {
    return ObjectTween(
        *this, target, [](ui::Graphic& g) { return g.GetColor(); },
        [](ui::Graphic& g, Color v) { g.SetColor(v); }, to, duration);
}

TweenHandle TweenManager::Size(ui::RectTransform& target, Vector2 to, float duration) {
    return ObjectTween(
        *this, target, [](ui::RectTransform& r) { return r.SizeDelta(); },
        [](ui::RectTransform& r, Vector2 v) { r.SetSizeDelta(v); }, to, duration);
}

TweenHandle TweenManager::AnchorPos(ui::RectTransform& target, Vector2 to, float duration) {
    return ObjectTween(
        *this, target, [](ui::RectTransform& r) { return r.AnchoredPosition(); },
        [](ui::RectTransform& r, Vector2 v) { r.SetAnchoredPosition(v); }, to, duration);
}

TweenHandle TweenManager::Fill(ui::Image& target, float to, float duration) {
    return ObjectTween(
        *this, target, [](ui::Image& i) { return i.FillAmount(); },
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
