/*
 * Builds simple window parts in code: labels, rounded buttons, full-size roots, backdrops and
 * cards. The helpers stack on one another, with Button creating an object for MakeButton, which
 * adds a Rounded image and a Label. They return references to what they add, so callers can go on
 * adjusting it.
 */
#include <fw/ui/window_kit.h>

#include <engine/core/scene.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/ui_system.h>

namespace fw::ui::kit {

engine::ui::Text& Label(engine::Transform& parent, const std::string& name, const std::string& text, int size,
                        engine::Vector2 min, engine::Vector2 max, engine::Color color,
                        engine::ui::TextAnchor anchor) {
    auto& label = engine::ui::CreateUiObject(name, parent, min, max).AddComponent<engine::ui::Text>(text);
    label.SetFontSize(size);
    label.SetColor(color);
    label.SetAlignment(anchor);
    // Text that caught pointer input would lie in front of the button it labels.
    label.SetRaycastTarget(false);
    return label;
}

engine::ui::Image& Rounded(engine::GameObject& object, engine::Color color) {
    auto& image = object.AddComponent<engine::ui::Image>("builtin/rounded");
    // Slicing stretches only the middle of the sprite, so the corners keep their shape at any
    // size.
    image.SetType(engine::ui::ImageType::Sliced);
    image.SetColor(color);
    return image;
}

engine::ui::Button& MakeButton(engine::GameObject& object, const std::string& caption, int size,
                               engine::Color color) {
    auto& image = Rounded(object, color);
    auto& button = object.AddComponent<engine::ui::Button>();
    // The button tints this image to show its state, so the image has to be added first.
    button.SetTargetGraphic(&image);
    // Spans the whole button, from corner {0, 0} to corner {1, 1}.
    Label(object.transform(), "Label", caption, size, {0, 0}, {1, 1});
    return button;
}

engine::ui::Button& Button(engine::Transform& parent, const std::string& name, const std::string& caption,
                           engine::Vector2 min, engine::Vector2 max, engine::Color color, int size) {
    return MakeButton(engine::ui::CreateUiObject(name, parent, min, max), caption, size, color);
}

engine::GameObject& StretchedRoot(engine::Scene& scene, engine::Transform* parent, const std::string& name) {
    engine::GameObject& root = engine::ui::CreateUiObject(scene, name, parent);
    if (engine::ui::RectTransform* rect = engine::ui::AsRect(root.transform())) {
        // Anchors on the parent's corners with no extra size and no offset make the root cover its
        // parent exactly and follow it when it is resized.
        rect->SetAnchors({0, 0}, {1, 1});
        rect->SetSizeDelta({0, 0});
        rect->SetAnchoredPosition({0, 0});
    }
    return root;
}

engine::ui::Image& Backdrop(engine::GameObject& root, std::uint8_t alpha) {
    auto& image = root.AddComponent<engine::ui::Image>();
    // The tint is fixed and only the opacity varies: 0 is invisible, 128 about half and 255 solid.
    image.SetColor(engine::Color::FromBytes(16, 12, 32, alpha));
    return image;
}

engine::GameObject& Card(engine::Transform& parent, engine::Vector2 min, engine::Vector2 max,
                         engine::Color color) {
    engine::GameObject& card = engine::ui::CreateUiObject("Card", parent, min, max);
    // The card's own image lets pointer input through to whatever lies behind it; controls placed
    // on the card still receive theirs.
    Rounded(card, color).SetRaycastTarget(false);
    return card;
}

}  // namespace fw::ui::kit
