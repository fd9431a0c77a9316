/*
 * Holds what a UI element shows and links the enabled graphic to its RectTransform through the
 * graphic_ slot. Colour, tint and raycast target are copied into the UiSystem's element list, so
 * changing them marks the UI dirty. Text parses its string on first use, keeps the result until
 * the text, size or rich-text flag is set, and finds links by laying the parsed runs out again.
 */
#include "engine/ui/graphic.h"
#include <engine/ui/rect_transform.h>

#include "engine/core/game_object.h"
#include "engine/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

// ---- Graphic ----

Graphic::Graphic() {
    SetReceivesFrameCalls(false);
}

RectTransform* Graphic::GetRectTransform() const {
    return AsRect(transform());
}

Canvas* Graphic::GetCanvas() const {
    const RectTransform* rt = GetRectTransform();
    return rt != nullptr ? rt->GetCanvas() : nullptr;
}

void Graphic::OnEnable() {
    RectTransform* rt = GetRectTransform();
    if (rt == nullptr) {
        log::Error(TypeName() + " on \"" + gameObject().Name() +
                   "\" needs a RectTransform: create the object with CreateUiObject; it is not drawn or hit");
        return;
    }
    if (rt->graphic_ != nullptr && rt->graphic_ != this) {
        log::Error(TypeName() + " on \"" + gameObject().Name() + "\": the object already has the graphic " +
                   rt->graphic_->TypeName() + "; only the last one enabled is drawn");
    }
    // Takes the slot even when another graphic holds it; the earlier one stays enabled but is no
    // longer the one linked.
    rt->graphic_ = this;
    MarkUiDirty();
}

void Graphic::OnDisable() {
    // A graphic that has lost the slot to a later one must not clear it, or the later one would
    // vanish too.
    if (RectTransform* rt = GetRectTransform(); rt != nullptr && rt->graphic_ == this) {
        rt->graphic_ = nullptr;
    }
    MarkUiDirty();
}

void Graphic::SetColor(Color color) {
    if (!(color == color_)) {
        color_ = color;
        MarkUiDirty();
    }
}

void Graphic::SetTint(Color tint) {
    // Equal tints are dropped, so a control can re-apply its current tint without causing a
    // rebuild of the element list.
    if (!(tint == tint_)) {
        tint_ = tint;
        MarkUiDirty();
    }
}

// Groups affect only the alpha. A colour alpha of 1, a tint alpha of 0.5 and one group at 0.5 give
// 0.25. The group part walks up the hierarchy on every call.
Color Graphic::EffectiveColor() const {
    Color c = color_ * tint_;
    c.a *= EffectiveGroupState(gameObject()).alpha;
    return c;
}

void Graphic::SetRaycastTarget(bool target) {
    if (target != raycastTarget_) {
        raycastTarget_ = target;
        MarkUiDirty();
    }
}

void Graphic::SetMaterial(std::shared_ptr<Material> material) {
    material_ = std::move(material);
}

// ---- Image ----
// Sprite, fill and text are read by the renderer straight from the component, so they need no UI refresh.

void Image::SetSprite(std::string sprite) {
    if (sprite != sprite_) {
        sprite_ = std::move(sprite);
    }
}

void Image::SetType(ImageType type) {
    type_ = type;
}

void Image::SetFillAmount(float amount) {
    // The negated comparison sends NaN to 0 along with negative amounts.
    const float a = !(amount > 0.0f) ? 0.0f : (amount > 1.0f ? 1.0f : amount);
    if (a != fillAmount_) {
        fillAmount_ = a;
    }
}

void Image::SetFillMethod(FillMethod method) {
    fillMethod_ = method;
}

void Image::SetFillOrigin(int origin) {
    fillOrigin_ = origin < 0 ? 0 : origin;
}

void Image::SetFillClockwise(bool clockwise) {
    fillClockwise_ = clockwise;
}

void Image::SetPreserveAspect(bool preserve) {
    preserveAspect_ = preserve;
}

// ---- Text ----

void Text::SetText(std::string_view text) {
    // Setting the same text again keeps the parsed result, so a caller may do so every frame
    // without a new parse.
    if (text != text_) {
        text_.assign(text);
        parsedValid_ = false;
    }
}

void Text::SetFontSize(int size) {
    fontSize_ = size < 1 ? 1 : size;
    // The size is passed into the parsed runs, so a new one makes them out of date.
    parsedValid_ = false;
}

void Text::SetRichText(bool enabled) {
    richText_ = enabled;
    parsedValid_ = false;
}

// Returns a reference to the cached result, whose contents are replaced by the first call after a
// setter has cleared parsedValid_. With rich text off the whole string becomes one run, so markup
// stays in the text as typed.
const RichText& Text::Parsed() const {
    if (!parsedValid_) {
        if (richText_) {
            parsed_ = ParseRichText(text_, Color::White(), static_cast<float>(fontSize_));
        } else {
            parsed_ = RichText{};
            parsed_.runs.push_back({text_, Color::White(), static_cast<float>(fontSize_), -1});
        }
        parsedValid_ = true;
    }
    return parsed_;
}

// Projects the point onto the rectangle's bottom and left edges to get fractions s and t, then
// maps those into the local rectangle. If the bottom edge runs from x = 300 to 700 and the local
// rectangle starts at -100 with width 200, a point at x = 400 gives s = 0.25 and a local x of -50.
// Points outside are not clamped, so they stay outside the rectangle.
std::string Text::LinkAtScreenPoint(Vector2 screenPoint) const {
    const RectTransform* rect = GetRectTransform();
    if (rect == nullptr || !richText_) {
        return {};
    }
    // Screen point to the rectangle's own space, through its corners (scaled or rotated alike).
    const std::array<Vector3, 4> c = rect->GetWorldCorners();
    const Vector2 origin{c[0].x, c[0].y};
    const Vector2 u{c[3].x - c[0].x, c[3].y - c[0].y};
    const Vector2 v{c[1].x - c[0].x, c[1].y - c[0].y};
    const float uu = u.x * u.x + u.y * u.y;
    const float vv = v.x * v.x + v.y * v.y;
    // A rectangle without width or height would cause a division by zero below, and has no area to
    // hit.
    if (uu <= 0 || vv <= 0) {
        return {};
    }
    const Vector2 d{screenPoint.x - origin.x, screenPoint.y - origin.y};
    const float s = (d.x * u.x + d.y * u.y) / uu;
    const float t = (d.x * v.x + d.y * v.y) / vv;
    const Rect local = rect->GetRect();
    const Vector2 point{local.x + s * local.width, local.y + t * local.height};
    std::vector<PlacedRun> placed;
    LayoutRichText(Parsed(), local, alignment_, true, placed);
    const int link = LinkAt(placed, point);
    // The index refers to the links of the same cached parse that was laid out above. The result
    // is an empty string when no link lies under the point.
    return link >= 0 ? Parsed().links[static_cast<std::size_t>(link)] : std::string();
}

void Text::SetFont(std::string font) {
    font_ = std::move(font);
}

void Text::SetAlignment(TextAnchor alignment) {
    alignment_ = alignment;
}

}  // namespace engine::ui
