/*
 * Flattens the active canvases into one back-to-front list of elements and answers pointer hits
 * from that same list. The list is a cache: changes call MarkUiDirty, and Refresh rebuilds when
 * the UI version differs from the one last built. A rebuild fits and orders the root canvases,
 * then walks each tree, composing placement, group state and sorting order on the way down.
 * Elements hold raw pointers, so unregistering a canvas empties the list at once.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

namespace {

// An affine placement (3x3 linear part in columns, plus translation): all a UI walk needs, and much
// cheaper to compose than a general 4x4 matrix. Unrotated nodes, the usual case, skip the rotation.
struct Affine {
    Vector3 cx{1, 0, 0};
    Vector3 cy{0, 1, 0};
    Vector3 cz{0, 0, 1};
    Vector3 t{};

    // Takes the top three rows only, so the matrix must be affine.
    static Affine Of(const Matrix4x4& m) {
        return {{m(0, 0), m(1, 0), m(2, 0)},
                {m(0, 1), m(1, 1), m(2, 1)},
                {m(0, 2), m(1, 2), m(2, 2)},
                {m(0, 3), m(1, 3), m(2, 3)}};
    }
    // Scale applies first, then rotation, then translation: each column is a scaled axis turned by
    // the rotation. The identity branch gives the same columns without the quaternion products.
    static Affine Local(const Transform& tr) {
        const Vector3 s = tr.LocalScale();
        const Quaternion q = tr.LocalRotation();
        Affine a;
        a.t = tr.LocalPosition();
        if (q == Quaternion::Identity()) {
            a.cx = {s.x, 0, 0};
            a.cy = {0, s.y, 0};
            a.cz = {0, 0, s.z};
            return a;
        }
        a.cx = q * Vector3(s.x, 0, 0);
        a.cy = q * Vector3(0, s.y, 0);
        a.cz = q * Vector3(0, 0, s.z);
        return a;
    }
    // Transforms a direction, without translation. Point adds the translation and leaves out cz,
    // because rectangle corners have z = 0.
    Vector3 Apply(Vector3 v) const { return cx * v.x + cy * v.y + cz * v.z; }
    Vector3 Point(float x, float y) const { return t + cx * x + cy * y; }
    // The parent stands on the left. A parent at x = 10 with scale 2 puts a child at local x = 3
    // at 10 + 2 * 3 = 16.
    Affine operator*(const Affine& o) const {
        return {Apply(o.cx), Apply(o.cy), Apply(o.cz), t + Apply(o.t)};
    }
};

// Where an object sits in the hierarchy, for ordering root canvases of equal sorting order.
struct HierarchyKey {
    static constexpr int kMaxDepth = 24;
    std::size_t scene = 0;
    int depth = 0;
    // A fixed array keeps key building free of heap allocation, which matters because the canvas
    // sort builds two keys for each tie it compares.
    std::size_t path[kMaxDepth] = {};

    // Compares sibling indices from the top down: {0, 2} sorts before {1}, and when one path
    // begins the other the shorter goes first, so {1} precedes {1, 0} and a parent precedes its
    // child.
    bool operator<(const HierarchyKey& o) const {
        if (scene != o.scene) {
            return scene < o.scene;
        }
        const int n = std::min(depth, o.depth);
        for (int i = 0; i < n; ++i) {
            if (path[i] != o.path[i]) {
                return path[i] < o.path[i];
            }
        }
        return depth < o.depth;
    }
};

HierarchyKey KeyOf(const Transform& t, const SceneManager& scenes) {
    HierarchyKey key;
    key.scene = scenes.SceneCount();  // the survivors' scene comes last
    for (std::size_t i = 0; i < scenes.SceneCount(); ++i) {
        if (&scenes.GetSceneAt(i) == &t.gameObject().GetScene()) {
            key.scene = i;
            break;
        }
    }
    // Indices are gathered from the object upwards, then reversed, because the comparison must
    // start at the top.
    std::size_t reversed[HierarchyKey::kMaxDepth];
    int n = 0;
    for (const Transform* p = &t; p != nullptr && n < HierarchyKey::kMaxDepth; p = p->Parent()) {
        reversed[n++] = p->GetSiblingIndex();
    }
    key.depth = n;
    for (int i = 0; i < n; ++i) {
        key.path[i] = reversed[n - 1 - i];
    }
    return key;
}

// Layer names are a few characters: comparing inline beats a library call per graphic.
bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Brings the point into the element's local space with the inverse 2x2 matrix. With origin (100,
// 50) and scale 2, the point (120, 50) becomes (10, 0). Edges count as inside, and an element
// squashed flat, such as one with zero scale, is never hit.
bool UiElement::Contains(Vector2 screenPoint) const {
    if (!invertible) {
        return false;
    }
    const float px = screenPoint.x - origin.x;
    const float py = screenPoint.y - origin.y;
    const float lx = inv[0] * px + inv[1] * py;
    const float ly = inv[2] * px + inv[3] * py;
    return lx >= localRect.x && lx <= localRect.x + localRect.width && ly >= localRect.y &&
           ly <= localRect.y + localRect.height;
}

std::shared_ptr<UiSystem> UiSystem::Of(SceneManager& scenes) {
    return scenes.World().Share<UiSystem>();
}

UiSystem::UiSystem(SceneManager& scenes) : scenes_(&scenes) {
    // Transforms flagged with SetReportsChanges during the walk reach this listener, so moving one
    // makes the list stale.
    Transform::SetChangeListener(&MarkUiDirty);
}

void UiSystem::SetScreenSize(Vector2 size) {
    // An unchanged size is ignored, so setting it every frame does not force rebuilds.
    if (size != screenSize_) {
        screenSize_ = size;
        MarkUiDirty();
    }
}

void UiSystem::SetHitLayer(std::string layer) {
    hitLayer_ = std::move(layer);
    MarkUiDirty();
}

void UiSystem::Register(Canvas& canvas) {
    // Registering twice keeps a single entry; Rebuild would otherwise walk that canvas twice.
    if (std::find(canvases_.begin(), canvases_.end(), &canvas) == canvases_.end()) {
        canvases_.push_back(&canvas);
    }
    MarkUiDirty();
}

void UiSystem::Unregister(Canvas& canvas) {
    std::erase(canvases_, &canvas);
    std::erase(roots_, &canvas);
    // Pointers into the old list must not be served again.
    elements_.clear();
    builtVersion_ = 0;
    MarkUiDirty();
}

void UiSystem::Refresh() {
    if (builtVersion_ != UiVersion()) {
        Rebuild();
    }
}

void UiSystem::ForceRefresh() {
    Rebuild();
}

// The span views elements_ directly, so it holds only until the next rebuild or Unregister; don't
// keep it.
std::span<const UiElement> UiSystem::Elements() {
    Refresh();
    return elements_;
}

struct UiSystem::Walk {
    UiSystem& system;
    // Runs on across all root canvases because one Walk serves the whole rebuild, so each element
    // gets a distinct depth.
    int depth = 0;

    // `parentRect` is the parent's rectangle in its own space (empty when it is no RectTransform).
    void Visit(Transform& t, const Affine& world, const Rect& parentRect, GroupState groups, int sortingOrder,
               bool isRoot) {
        GameObject& go = t.gameObject();
        // Skips the whole subtree, since children of an inactive object are inactive too.
        if (!go.ActiveInHierarchy()) {
            return;
        }
        t.SetReportsChanges(true);  // the list depends on its placement from now on
        RectTransform* rt = AsRect(t);
        Rect rect;
        if (rt != nullptr) {
            // A root has already been sized by FitToScreen and has no parent rectangle here; the
            // others derive their size from the parent's rectangle handed down.
            rect = isRoot ? rt->GetRect() : LocalRect(LayoutSize(rt->layout_, parentRect), rt->layout_.pivot);
        }
        const CanvasGroup* group = rt != nullptr ? rt->group_ : go.GetComponent<CanvasGroup>();
        // The state is passed by value, so a group affects this node and its descendants but not
        // its siblings. Alphas multiply, so 0.5 inside 0.5 gives 0.25, while either flag once off
        // stays off below unless a group ignores its parents; that reset must come before its own
        // values are applied.
        if (group != nullptr && group->IsActiveAndEnabled()) {
            if (group->IgnoreParentGroups()) {
                groups = GroupState{};
            }
            groups.alpha *= group->Alpha();
            groups.interactable = groups.interactable && group->Interactable();
            groups.blocksRaycasts = groups.blocksRaycasts && group->BlocksRaycasts();
        }
        // The override carries on to the descendants until another nested canvas replaces it.
        if (rt != nullptr && rt->canvas_ != nullptr && !isRoot && rt->canvas_->OverrideSorting()) {
            sortingOrder = rt->canvas_->SortingOrder();
        }
        if (rt != nullptr && rt->graphic_ != nullptr && rt->graphic_->IsActiveAndEnabled()) {
            // Added before the children are visited, so a parent gets the lower depth and lies
            // behind them.
            Add(*rt->graphic_, go, world, rect, groups, sortingOrder);
        }
        const std::size_t count = go.ChildCount();
        for (std::size_t i = 0; i < count; ++i) {
            Transform& child = go.Child(i).transform();
            Visit(child, world * Affine::Local(child), rect, groups, sortingOrder, false);
        }
    }

    void Add(Graphic& graphic, GameObject& go, const Affine& m, const Rect& rect, const GroupState& groups,
             int sortingOrder) {
        Color c = graphic.GetColor() * graphic.Tint();
        c.a *= groups.alpha;
        const std::string& layer = system.hitLayer_;
        // An empty hit layer accepts objects on every layer.
        const bool onLayer = layer.empty() || SameText(go.Layer(), layer);
        // The screen is the world's x, y plane; the graphic's rectangle lies in its local z = 0 plane.
        const float a = m.cx.x;
        const float b = m.cy.x;
        const float cc = m.cx.y;
        const float d = m.cy.y;
        // The inverse of {a, b; cc, d} is {d, -b; -cc, a} / det. With scale 2, det = 4 and k =
        // 0.25, giving 0.5 on the diagonal. A nearly zero det leaves k at 0, avoiding the
        // division.
        const float det = a * d - b * cc;
        const bool invertible = std::fabs(det) > 1e-12f;
        const float k = invertible ? 1.0f / det : 0.0f;
        // Built in one go: this runs for every graphic on every rebuild.
        system.elements_.push_back(UiElement{
            .graphic = &graphic,
            .gameObject = &go,
            .corners = {m.Point(rect.x, rect.y), m.Point(rect.x, rect.YMax()),
                        m.Point(rect.XMax(), rect.YMax()), m.Point(rect.XMax(), rect.y)},
            .localRect = rect,
            .color = c,
            .sortingOrder = sortingOrder,
            .depth = depth++,
            .raycastable = graphic.RaycastTarget() && groups.blocksRaycasts && onLayer,
            .interactable = groups.interactable,
            .inv = {d * k, -b * k, -cc * k, a * k},
            .origin = {m.t.x, m.t.y},
            .invertible = invertible,
        });
    }
};

void UiSystem::Rebuild() {
    elements_.clear();
    roots_.clear();
    for (Canvas* c : canvases_) {
        if (c->IsActiveAndEnabled() && c->IsRootCanvas()) {
            roots_.push_back(c);
        }
    }
    // Must precede the walk, which reads the rectangles and matrices that fitting sets.
    for (Canvas* c : roots_) {
        c->FitToScreen(screenSize_);
    }
    const SceneManager& scenes = *scenes_;
    std::sort(roots_.begin(), roots_.end(), [&scenes](const Canvas* a, const Canvas* b) {
        if (a->SortingOrder() != b->SortingOrder()) {
            return a->SortingOrder() < b->SortingOrder();
        }
        return KeyOf(a->transform(), scenes) < KeyOf(b->transform(), scenes);
    });
    Walk walk{*this};
    for (Canvas* c : roots_) {
        RectTransform* rt = c->GetRectTransform();
        if (rt == nullptr) {
            continue;
        }
        for (GameObject* up = rt->gameObject().Parent(); up != nullptr; up = up->Parent()) {
            up->transform().SetReportsChanges(true);  // the root canvas's world placement comes from them
        }
        const GameObject* parent = rt->gameObject().Parent();
        // The walk starts at the canvas and does not visit its ancestors, so their groups are
        // folded in here, just as LocalToWorldMatrix brings in their placement.
        const GroupState above = parent != nullptr ? EffectiveGroupState(*parent) : GroupState{};
        walk.Visit(*rt, Affine::Of(rt->LocalToWorldMatrix()), Rect{}, above, c->SortingOrder(), true);
    }
    // Already in order unless a nested canvas overrides its sorting.
    const auto backToFront = [](const UiElement& a, const UiElement& b) {
        return a.sortingOrder != b.sortingOrder ? a.sortingOrder < b.sortingOrder : a.depth < b.depth;
    };
    // The check is one linear pass, sparing the sort in the common case. Depth breaks ties, so the
    // result is fully determined.
    if (!std::is_sorted(elements_.begin(), elements_.end(), backToFront)) {
        std::sort(elements_.begin(), elements_.end(), backToFront);
    }
    // Read last, so that changes marked during the rebuild itself, for example by fitting
    // canvases, do not make the new list stale at once.
    builtVersion_ = UiVersion();
}

void UiSystem::RaycastAll(Vector2 screenPosition, std::vector<RaycastResult>& out) {
    out.clear();
    Refresh();
    // Walks the list backwards so the topmost hit comes first.
    for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
        if (it->raycastable && it->Contains(screenPosition)) {
            out.push_back(
                RaycastResult{it->gameObject, it->graphic, it->sortingOrder, it->depth, screenPosition});
        }
    }
}

// Allocates a new vector on each call; frequent callers can reuse one through the overload above.
std::vector<RaycastResult> UiSystem::RaycastAll(Vector2 screenPosition) {
    std::vector<RaycastResult> out;
    RaycastAll(screenPosition, out);
    return out;
}

GameObject& CreateUiObject(Scene& scene, std::string name, Transform* parent) {
    GameObject& go = scene.CreateGameObject<RectTransform>(std::move(name), parent);
    // Hit testing compares this layer with the hit layer, so changing it can take the object out
    // of raycasts.
    go.SetLayer("UI");
    return go;
}

GameObject& CreateUiObject(std::string name, Transform& parent) {
    // The object joins its parent's scene.
    return CreateUiObject(parent.gameObject().GetScene(), std::move(name), &parent);
}

GameObject& CreateUiObject(std::string name, Transform& parent, Vector2 anchorMin, Vector2 anchorMax,
                           Vector2 sizeDelta) {
    GameObject& object = CreateUiObject(std::move(name), parent);
    auto& rect = static_cast<RectTransform&>(object.transform());
    rect.SetAnchors(anchorMin, anchorMax);
    rect.SetSizeDelta(sizeDelta);
    rect.SetAnchoredPosition({0, 0});
    return object;
}

}  // namespace engine::ui
