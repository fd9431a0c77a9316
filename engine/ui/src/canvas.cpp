/*
 * Links canvases and canvas groups to the RectTransform they sit on, fits root canvases to the
 * screen, and combines group settings up the hierarchy. Enabling a component stores its pointer in
 * the RectTransform and disabling clears it; the walks towards the root look for canvases in that
 * slot, so a disabled canvas is passed over. Setters store a value, clamped where needed, and mark
 * the UI dirty. Scale, sorting order and group state are worked out from the stored values when
 * asked for.
 */
#include "engine/ui/canvas.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/log.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {

// ---- Canvas ----

Canvas::Canvas() {
    SetReceivesFrameCalls(false);
}

Canvas::~Canvas() {
    // OnDisable resets system_, so this acts only on a canvas destroyed while still registered.
    // The system keeps raw canvas pointers and must not outlive this one in its list.
    if (system_) {
        system_->Unregister(*this);
    }
}

RectTransform* Canvas::GetRectTransform() const {
    return AsRect(transform());
}

void Canvas::OnEnable() {
    RectTransform* rt = GetRectTransform();
    if (rt == nullptr) {
        log::Error("Canvas on \"" + gameObject().Name() +
                   "\" needs a RectTransform: create the object with CreateUiObject; it is not drawn");
        // Returning before system_ is set leaves the canvas unregistered; OnDisable and the
        // destructor both accept that state.
        return;
    }
    rt->canvas_ = this;
    system_ = UiSystem::Of(Scenes());
    system_->Register(*this);
    // Laid out over the screen at once, so rectangles read before the next frame are already right.
    if (IsRootCanvas()) {
        FitToScreen(system_->ScreenSize());
    }
    MarkUiDirty();
}

void Canvas::OnDisable() {
    // The slot is cleared only if it still holds this canvas, so another canvas that took it over
    // stays linked.
    if (RectTransform* rt = GetRectTransform(); rt != nullptr && rt->canvas_ == this) {
        rt->canvas_ = nullptr;
    }
    if (system_) {
        system_->Unregister(*this);
        system_.reset();
    }
    MarkUiDirty();
}

void Canvas::OnTransformParentChanged() {
    MarkUiDirty();
}

void Canvas::SetSortingOrder(int order) {
    if (order != sortingOrder_) {
        sortingOrder_ = order;
        MarkUiDirty();
    }
}

void Canvas::SetOverrideSorting(bool overrideSorting) {
    if (overrideSorting != overrideSorting_) {
        overrideSorting_ = overrideSorting;
        MarkUiDirty();
    }
}

void Canvas::SetRenderMode(RenderMode mode) {
    renderMode_ = mode;
    MarkUiDirty();
}

void Canvas::SetReferenceResolution(Vector2 resolution, float matchWidthOrHeight) {
    referenceResolution_ = resolution;
    // The match is held to 0..1: 0 follows the width alone, 1 the height alone.
    match_ = matchWidthOrHeight < 0.0f ? 0.0f : (matchWidthOrHeight > 1.0f ? 1.0f : matchWidthOrHeight);
    MarkUiDirty();
}

void Canvas::SetScaleFactor(float scale) {
    // The positive floor matters because FitToScreen divides the screen size by this scale. Zero,
    // negative and NaN inputs all become 0.0001.
    constantScale_ = scale > 0.0001f ? scale : 0.0001f;
    MarkUiDirty();
}

// With a reference of 1080 x 1920, a 2160 x 1920 screen and match 0.5, w is 1 and h is 0, so the
// scale is 2^0.5, about 1.41. The constant scale is used when either size has a side that is not
// positive, where the logarithm would have no usable value.
float Canvas::ScaleFactorFor(Vector2 screenSize) const {
    if (referenceResolution_.x > 0.0f && referenceResolution_.y > 0.0f && screenSize.x > 0.0f &&
        screenSize.y > 0.0f) {
        // Blending in log space keeps a 2x-wide, 0.5x-tall screen at scale 1 for match 0.5.
        const float w = std::log2(screenSize.x / referenceResolution_.x);
        const float h = std::log2(screenSize.y / referenceResolution_.y);
        return std::pow(2.0f, w + (h - w) * match_);
    }
    return constantScale_;
}

// Worked out on each call, because enabling, disabling or reparenting a canvas above changes the
// answer.
bool Canvas::IsRootCanvas() const {
    for (const Transform* t = transform().Parent(); t != nullptr; t = t->Parent()) {
        if (const RectTransform* rt = AsRect(*t); rt != nullptr && rt->canvas_ != nullptr) {
            return false;
        }
    }
    return true;
}

// The walk does not stop at the first canvas it meets: the last one found is the outermost.
// Without a canvas above, the result is this one.
Canvas* Canvas::RootCanvas() {
    Canvas* root = this;
    for (const Transform* t = transform().Parent(); t != nullptr; t = t->Parent()) {
        if (const RectTransform* rt = AsRect(*t); rt != nullptr && rt->canvas_ != nullptr) {
            root = rt->canvas_;
        }
    }
    return root;
}

// Without the override, a nested canvas takes the order of the nearest enabled canvas above, which
// applies the same rule in turn. Under a root with order 5, a child set to 9 sorts at 5, or at 9
// once it overrides.
int Canvas::EffectiveSortingOrder() const {
    if (overrideSorting_) {
        return sortingOrder_;
    }
    for (const Transform* t = transform().Parent(); t != nullptr; t = t->Parent()) {
        if (const RectTransform* rt = AsRect(*t); rt != nullptr && rt->canvas_ != nullptr) {
            return rt->canvas_->EffectiveSortingOrder();
        }
    }
    return sortingOrder_;
}

// The rectangle is sized in canvas units and scaled back up to cover the screen. For a 2160 x 3840
// screen at scale 2, the size is 1080 x 1920 and the centre lies at (1080, 1920). Most writes are
// skipped when the value already fits, so repeating the layout does not report needless transform
// changes.
void Canvas::FitToScreen(Vector2 screenSize) {
    RectTransform* rt = GetRectTransform();
    if (rt == nullptr) {
        return;
    }
    const float scale = ScaleFactorFor(screenSize);
    appliedScale_ = scale;
    const Vector2 size = screenSize / scale;
    // With both anchors on the same point the anchored span is empty, so the size delta set below
    // is the whole size, whatever the parent measures.
    if (rt->AnchorMin() != Vector2::Zero() || rt->AnchorMax() != Vector2::Zero()) {
        rt->SetAnchors(Vector2::Zero(), Vector2::Zero());
    }
    if (rt->Pivot() != Vector2(0.5f, 0.5f)) {
        rt->SetPivot({0.5f, 0.5f});
    }
    rt->SetSizeDelta(size);
    const Vector3 centre{screenSize.x * 0.5f, screenSize.y * 0.5f, 0.0f};
    if (!Vector3::Near(rt->Position(), centre, 1e-3f)) {
        rt->SetPosition(centre);
    }
    if (!(rt->Rotation() == Quaternion::Identity())) {
        rt->SetRotation(Quaternion::Identity());
    }
    // Dividing by the parent's world scale makes the canvas end up at `scale` in the world: under
    // a parent scaled by 2, a scale of 3 needs a local 1.5. An axis where the parent's scale is
    // zero keeps the undivided value.
    const Vector3 parentScale = rt->Parent() != nullptr ? rt->Parent()->LossyScale() : Vector3::One();
    const auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : a; };
    const Vector3 local{safeDiv(scale, parentScale.x), safeDiv(scale, parentScale.y),
                        safeDiv(scale, parentScale.z)};
    if (!Vector3::Near(rt->LocalScale(), local, 1e-6f)) {
        rt->SetLocalScale(local);
    }
}

// ---- CanvasGroup ----

CanvasGroup::CanvasGroup() {
    SetReceivesFrameCalls(false);
}

void CanvasGroup::OnEnable() {
    // Without a RectTransform there is no slot to fill; EffectiveGroupState then finds the group
    // with GetComponent.
    if (RectTransform* rt = AsRect(transform())) {
        rt->group_ = this;
    }
    MarkUiDirty();
}

void CanvasGroup::OnDisable() {
    if (RectTransform* rt = AsRect(transform()); rt != nullptr && rt->group_ == this) {
        rt->group_ = nullptr;
    }
    MarkUiDirty();
}

void CanvasGroup::OnDestroy() {
    OnDisable();
}

void CanvasGroup::SetAlpha(float alpha) {
    // The negated test also turns NaN into 0. A stored NaN would never equal itself, so every
    // later call would mark the UI dirty.
    const float a = !(alpha > 0.0f) ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
    if (a != alpha_) {
        alpha_ = a;
        MarkUiDirty();
    }
}

void CanvasGroup::SetInteractable(bool interactable) {
    if (interactable != interactable_) {
        interactable_ = interactable;
        MarkUiDirty();
    }
}

void CanvasGroup::SetBlocksRaycasts(bool blocks) {
    if (blocks != blocksRaycasts_) {
        blocksRaycasts_ = blocks;
        MarkUiDirty();
    }
}

void CanvasGroup::SetIgnoreParentGroups(bool ignore) {
    if (ignore != ignoreParentGroups_) {
        ignoreParentGroups_ = ignore;
        MarkUiDirty();
    }
}

// Starts at the object itself and goes up. Alphas multiply, so two nested groups at 0.5 give 0.25,
// while a single group that refuses interaction or raycasts decides for everything below it.
GroupState EffectiveGroupState(const GameObject& object) {
    GroupState state;
    for (const GameObject* o = &object; o != nullptr; o = o->Parent()) {
        const RectTransform* rt = AsRect(o->transform());
        const CanvasGroup* g = rt != nullptr ? rt->GetCanvasGroup() : o->GetComponent<CanvasGroup>();
        // GetComponent can return a disabled group, which must not count.
        if (g == nullptr || !g->IsActiveAndEnabled()) {
            continue;
        }
        state.alpha *= g->Alpha();
        state.interactable = state.interactable && g->Interactable();
        state.blocksRaycasts = state.blocksRaycasts && g->BlocksRaycasts();
        // Tested after the group's own values are applied: an ignoring group still counts itself
        // and cuts off only those above.
        if (g->IgnoreParentGroups()) {
            break;
        }
    }
    return state;
}

}  // namespace engine::ui
