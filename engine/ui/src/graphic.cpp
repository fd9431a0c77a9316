#include "engine/ui/graphic.h"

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
    rt->graphic_ = this;
    MarkUiDirty();
}

void Graphic::OnDisable() {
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
    if (!(tint == tint_)) {
        tint_ = tint;
        MarkUiDirty();
    }
}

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

void Text::SetText(std::string text) {
    if (text != text_) {
        text_ = std::move(text);
    }
}

void Text::SetFontSize(int size) {
    fontSize_ = size < 1 ? 1 : size;
}

void Text::SetFont(std::string font) {
    font_ = std::move(font);
}

void Text::SetAlignment(TextAnchor alignment) {
    alignment_ = alignment;
}

}  // namespace engine::ui
