/*
 * Gives a transform a rectangle described by anchors, pivot and size delta relative to its
 * parent's rectangle. The local position is what is stored; the anchored position is worked out
 * from it on demand. For that reason every layout change goes through ChangeLayout, which keeps
 * the anchored position, recomputes the local one and carries the new rectangle down to the
 * children. Real changes also bump a global version number, by which UI caches can tell that they
 * are stale.
 */
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <typeinfo>

#include "engine/ui/canvas.h"

namespace engine::ui {

namespace {
std::uint64_t g_uiVersion = 1;

bool SameRect(const Rect& a, const Rect& b) {
    return a == b;
}
}  // namespace

std::uint64_t UiVersion() {
    return g_uiVersion;
}
void MarkUiDirty() {
    ++g_uiVersion;
}

// Exact type checks first: the walk over the UI asks this for every node, and a dynamic_cast costs
// several times more than comparing type_info.
RectTransform* AsRect(Transform& transform) {
    const std::type_info& type = typeid(transform);
    if (type == typeid(RectTransform)) {
        return static_cast<RectTransform*>(&transform);
    }
    if (type == typeid(Transform)) {
        return nullptr;
    }
    // Some other subclass: the full cast finds types derived from RectTransform and gives null for
    // the rest.
    return dynamic_cast<RectTransform*>(&transform);
}
const RectTransform* AsRect(const Transform& transform) {
    return AsRect(const_cast<Transform&>(transform));
}

// Reports its own changes, so a move through the plain Transform API reaches the UI's caches at once.
RectTransform::RectTransform() {
    SetReportsChanges(true);
    MarkUiDirty();
}

RectTransform* RectTransform::ParentRectTransform() const {
    Transform* parent = Parent();
    return parent != nullptr ? AsRect(*parent) : nullptr;
}

Rect RectTransform::ParentRect() const {
    const RectTransform* parent = ParentRectTransform();
    // Without a rectangle parent a default Rect stands in, also when a plain transform sits
    // between two rectangles.
    return parent != nullptr ? parent->GetRect() : Rect{};
}

Vector2 RectTransform::Size() const {
    // Nothing is cached: each call climbs the chain of rectangle parents through ParentRect, so
    // the cost grows with depth.
    return LayoutSize(layout_, ParentRect());
}

Rect RectTransform::GetRect() const {
    return LocalRect(Size(), layout_.pivot);
}

Vector2 RectTransform::AnchoredPosition() const {
    const Vector3 p = LocalPosition();
    return AnchoredPositionFor({p.x, p.y}, layout_, ParentRect());
}

void RectTransform::SetAnchoredPosition(Vector2 position) {
    const Vector2 at = AnchorReference(layout_, ParentRect()) + position;
    const Vector3 p = LocalPosition();
    // Writing the same position again must not bump the version, or callers that do so every frame
    // would keep the caches stale. The z of the transform is kept.
    if (p.x != at.x || p.y != at.y) {
        SetLocalPosition({at.x, at.y, p.z});
        MarkUiDirty();
    }
}

RectLayout RectTransform::Layout() const {
    RectLayout l = layout_;
    // layout_ doesn't track the anchored position, so it is filled in for the copy handed out.
    l.anchoredPosition = AnchoredPosition();
    return l;
}

// Ignores next.anchoredPosition; the current one is kept instead.
void RectTransform::ChangeLayout(const RectLayout& next) {
    if (next.anchorMin == layout_.anchorMin && next.anchorMax == layout_.anchorMax &&
        next.pivot == layout_.pivot && next.sizeDelta == layout_.sizeDelta) {
        return;  // sliders and fitters write the same layout every frame; keep the UI caches
    }
    // The anchored position and the old rectangle must be worked out before layout_ is overwritten
    // below.
    const Rect parentRect = ParentRect();
    const Vector3 p = LocalPosition();
    const Vector2 anchored = AnchoredPositionFor({p.x, p.y}, layout_, parentRect);
    const Rect before = LocalRect(LayoutSize(layout_, parentRect), layout_.pivot);
    layout_.anchorMin = next.anchorMin;
    layout_.anchorMax = next.anchorMax;
    layout_.pivot = next.pivot;
    layout_.sizeDelta = next.sizeDelta;
    // In a parent spanning -100 to 100, moving both anchors from the centre to the left edge takes
    // a node at x 10 to -100 + 10 = -90.
    const Vector2 at = AnchorReference(layout_, parentRect) + anchored;
    if (p.x != at.x || p.y != at.y) {
        SetLocalPosition({at.x, at.y, p.z});
    }
    // The children's local positions were computed against the old rectangle, so they have to be
    // moved to fit the new one.
    RelayoutChildren(before, LocalRect(LayoutSize(layout_, parentRect), layout_.pivot));
    MarkUiDirty();
}

// Bumps no version itself, as ChangeLayout does so once for the whole subtree. Plain transforms
// are skipped along with all below them; a rectangle there doesn't take its size from this one.
void RectTransform::RelayoutChildren(const Rect& before, const Rect& after) {
    if (SameRect(before, after)) {
        return;
    }
    const std::size_t count = ChildCount();
    for (std::size_t i = 0; i < count; ++i) {
        Transform* childTransform = GetChild(i);
        RectTransform* child = childTransform != nullptr ? AsRect(*childTransform) : nullptr;
        if (child == nullptr) {
            continue;
        }
        const RectLayout& l = child->layout_;
        const Vector3 p = child->LocalPosition();
        const Vector2 anchored = AnchoredPositionFor({p.x, p.y}, l, before);
        // A child anchored to the right edge with offset -10 goes from x 90 to 150 when the
        // parent's right edge moves from 100 to 160.
        const Vector2 at = AnchorReference(l, after) + anchored;
        if (p.x != at.x || p.y != at.y) {
            child->SetLocalPosition({at.x, at.y, p.z});
        }
        // Hands down the child's own old and new rectangles. If its anchors coincide the two are
        // equal and the recursion stops there.
        child->RelayoutChildren(LocalRect(LayoutSize(l, before), l.pivot),
                                LocalRect(LayoutSize(l, after), l.pivot));
    }
}

void RectTransform::SetAnchorMin(Vector2 anchor) {
    RectLayout next = layout_;
    next.anchorMin = anchor;
    ChangeLayout(next);
}

void RectTransform::SetAnchorMax(Vector2 anchor) {
    RectLayout next = layout_;
    next.anchorMax = anchor;
    ChangeLayout(next);
}

// Sets both anchors in one change, so the children are laid out once and not for a half-changed
// state.
void RectTransform::SetAnchors(Vector2 anchorMin, Vector2 anchorMax) {
    RectLayout next = layout_;
    next.anchorMin = anchorMin;
    next.anchorMax = anchorMax;
    ChangeLayout(next);
}

void RectTransform::SetPivot(Vector2 pivot) {
    // Keeps the anchored position, so the rectangle moves around its new pivot.
    RectLayout next = layout_;
    next.pivot = pivot;
    ChangeLayout(next);
}

void RectTransform::SetSizeDelta(Vector2 sizeDelta) {
    if (sizeDelta == layout_.sizeDelta) {
        return;
    }
    RectLayout next = layout_;
    next.sizeDelta = sizeDelta;
    ChangeLayout(next);
}

// Solves LayoutSize for the delta: in a parent 400 wide, anchors 0.25 to 0.75 span 200, so a width
// of 150 needs a delta of -50. The size holds for the present parent size; stretched anchors still
// follow later changes.
void RectTransform::SetSize(Vector2 size) {
    const Vector2 span = Vector2::Scale(layout_.anchorMax - layout_.anchorMin, ParentRect().Size());
    SetSizeDelta(size - span);
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    const Rect r = GetRect();
    const Matrix4x4 m = LocalToWorldMatrix();
    // Order: bottom left, top left, top right, bottom right, with y pointing up.
    return {m.MultiplyPoint({r.x, r.y, 0}), m.MultiplyPoint({r.x, r.YMax(), 0}),
            m.MultiplyPoint({r.XMax(), r.YMax(), 0}), m.MultiplyPoint({r.XMax(), r.y, 0})};
}

// The axis-aligned box around the corners, so for a rotated rectangle it is larger than the
// rectangle itself.
Rect RectTransform::ScreenRect() const {
    const auto c = GetWorldCorners();
    float x0 = c[0].x;
    float x1 = c[0].x;
    float y0 = c[0].y;
    float y1 = c[0].y;
    for (const Vector3& v : c) {
        x0 = std::min(x0, v.x);
        x1 = std::max(x1, v.x);
        y0 = std::min(y0, v.y);
        y1 = std::max(y1, v.y);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

// Takes the point back into local space by inverting the x/y part of the matrix, so rotated
// rectangles are tested by their real shape, edges included. With scale 2 and offset (100, 50),
// the point (120, 60) becomes (10, 5).
bool RectTransform::ContainsScreenPoint(Vector2 screenPoint) const {
    const Matrix4x4 m = LocalToWorldMatrix();
    const float a = m(0, 0);
    const float b = m(0, 1);
    const float c = m(1, 0);
    const float d = m(1, 1);
    const float det = a * d - b * c;
    if (std::fabs(det) < 1e-12f) {
        return false;  // seen edge-on
    }
    const float px = screenPoint.x - m(0, 3);
    const float py = screenPoint.y - m(1, 3);
    const Vector2 local{(d * px - b * py) / det, (-c * px + a * py) / det};
    const Rect r = GetRect();
    return local.x >= r.x && local.x <= r.XMax() && local.y >= r.y && local.y <= r.YMax();
}

Canvas* RectTransform::GetCanvas() const {
    // Starts at this node, so its own canvas wins over one further up.
    for (const Transform* t = this; t != nullptr; t = t->Parent()) {
        if (const RectTransform* rt = AsRect(*t); rt != nullptr && rt->canvas_ != nullptr) {
            return rt->canvas_;
        }
    }
    return nullptr;
}

void RectTransform::OnTransformParentChanged() {
    // The parent decides both the size and the canvas, so anything cached from them is out of
    // date.
    MarkUiDirty();
}
void RectTransform::OnTransformChildrenChanged() {
    MarkUiDirty();
}

}  // namespace engine::ui
