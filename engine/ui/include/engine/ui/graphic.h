#pragma once
// Graphics: the drawn UI elements. Graphic is the base (colour, raycast target, material); Image draws a
// sprite with an optional fill; Text draws a string. They hold plain state for a renderer: the UI
// system's draw list (UiSystem::DrawList) gives each graphic's screen corners and final colour.
//
// A graphic must sit on an object whose Transform is a RectTransform, under an enabled Canvas, to be
// drawn or hit. Only enabled graphics on active objects count.
//
// Ownership: components owned by their GameObject; the material is shared (std::shared_ptr).

#include <engine/core/component.h>
#include <engine/math.h>
#include <engine/ui/rich_text.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace engine {
class Material;
}

namespace engine::ui {

class Canvas;
class RectTransform;

class Graphic : public Component {
  public:
    Color GetColor() const { return color_; }
    void SetColor(Color color);
    // Multiplied into the colour by the selectable that uses this graphic (pressed, disabled tints).
    Color Tint() const { return tint_; }
    void SetTint(Color tint);
    // The colour to draw: colour x tint, alpha also x the canvas groups' alpha.
    Color EffectiveColor() const;

    // Whether the pointer can hit this graphic (true by default).
    bool RaycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool target);

    const std::shared_ptr<Material>& GetMaterial() const { return material_; }
    void SetMaterial(std::shared_ptr<Material> material);

    // False for graphics that only catch the pointer (an invisible touch area).
    virtual bool IsDrawn() const { return true; }
    // Per-corner colours of the graphic's quad, (u, v) = (0,0), (0,1), (1,1), (1,0), multiplied into its
    // colour by the renderer; false (the default) draws one colour.
    virtual bool VertexColors(std::array<Color, 4>& out) const {
        (void)out;
        return false;
    }

    RectTransform* GetRectTransform() const;
    Canvas* GetCanvas() const;

  protected:
    Graphic();
    void OnEnable() override;
    void OnDisable() override;

  private:
    Color color_ = Color::White();
    Color tint_ = Color::White();
    bool raycastTarget_ = true;
    std::shared_ptr<Material> material_;
};

enum class ImageType : std::uint8_t { Simple, Sliced, Tiled, Filled };
enum class FillMethod : std::uint8_t { Horizontal, Vertical, Radial90, Radial180, Radial360 };

class Image : public Graphic {
  public:
    Image() = default;
    explicit Image(std::string sprite) : sprite_(std::move(sprite)) {}

    // Sprite by name (the sprite atlases resolve names); empty draws a plain coloured rectangle.
    const std::string& Sprite() const { return sprite_; }
    void SetSprite(std::string sprite);

    ImageType Type() const { return type_; }
    void SetType(ImageType type);
    // Share of the image drawn when Type() is Filled, clamped to [0, 1].
    float FillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount);
    FillMethod GetFillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod method);
    // Side or corner the fill starts from (0 = left / bottom / first corner).
    int FillOrigin() const { return fillOrigin_; }
    void SetFillOrigin(int origin);
    bool FillClockwise() const { return fillClockwise_; }
    void SetFillClockwise(bool clockwise);
    bool PreserveAspect() const { return preserveAspect_; }
    void SetPreserveAspect(bool preserve);

  private:
    std::string sprite_;
    ImageType type_ = ImageType::Simple;
    FillMethod fillMethod_ = FillMethod::Horizontal;
    float fillAmount_ = 1.0f;
    int fillOrigin_ = 0;
    bool fillClockwise_ = true;
    bool preserveAspect_ = false;
};

enum class TextAnchor : std::uint8_t {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class Text : public Graphic {
  public:
    Text() = default;
    explicit Text(std::string text) : text_(std::move(text)) {}

    const std::string& GetText() const { return text_; }
    // Copied into the text's own buffer, which keeps its capacity: a caller that rebuilds its text in a
    // buffer of its own changes it without an allocation.
    void SetText(std::string_view text);
    int FontSize() const { return fontSize_; }
    void SetFontSize(int size);  // at least 1
    // Font by name; empty means the default font.
    const std::string& Font() const { return font_; }
    void SetFont(std::string font);
    TextAnchor Alignment() const { return alignment_; }
    void SetAlignment(TextAnchor alignment);

    // Whether the text's tags (see rich_text.h) are read; off, they show as written.
    bool RichTextEnabled() const { return richText_; }
    void SetRichText(bool enabled);
    // The text as runs (one plain run when rich text is off), in white: renderers multiply the graphic's
    // colour in. Parsed when the text or size changed.
    const RichText& Parsed() const;
    // The link id under a screen point (the pointer), or empty.
    std::string LinkAtScreenPoint(Vector2 screenPoint) const;

  private:
    std::string text_;
    bool richText_ = false;
    mutable bool parsedValid_ = false;
    mutable RichText parsed_;
    std::string font_;
    int fontSize_ = 14;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
};

}  // namespace engine::ui
