#include <fw/screens/end_windows.h>

#include <engine/core/game_object.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/ui_system.h>

namespace fw::screens {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Transform;

engine::ui::Text& Label(Transform& parent, const std::string& name, const std::string& text, int size,
                        engine::Vector2 min, engine::Vector2 max, Color color = Color::White()) {
    auto& label = engine::ui::CreateUiObject(name, parent, min, max).AddComponent<engine::ui::Text>(text);
    label.SetFontSize(size);
    label.SetColor(color);
    label.SetAlignment(engine::ui::TextAnchor::MiddleCenter);
    label.SetRaycastTarget(false);
    return label;
}

// Sliced, so the corners keep their radius whatever the rectangle's shape.
engine::ui::Image& Rounded(GameObject& object, Color color) {
    auto& image = object.AddComponent<engine::ui::Image>("builtin/rounded");
    image.SetType(engine::ui::ImageType::Sliced);
    image.SetColor(color);
    return image;
}

engine::ui::Button& Button(Transform& parent, const std::string& name, const std::string& caption,
                           engine::Vector2 min, engine::Vector2 max, Color color) {
    GameObject& object = engine::ui::CreateUiObject(name, parent, min, max);
    auto& image = Rounded(object, color);
    auto& button = object.AddComponent<engine::ui::Button>();
    button.SetTargetGraphic(&image);
    Label(object.transform(), "Label", caption, 52, {0, 0}, {1, 1});
    return button;
}

// The window's root: a dimmed full-screen backdrop (it takes the taps that reach no button) with an
// input group, and a card in the middle.
GameObject& Root(Transform& parent, const std::string& name, engine::WeakRef<engine::ui::CanvasGroup>& group,
                 Transform*& card) {
    GameObject& root = engine::ui::CreateUiObject(name, parent, {0, 0}, {1, 1});
    root.AddComponent<engine::ui::Image>().SetColor(Color::FromBytes(16, 12, 32, 170));
    group = &root.AddComponent<engine::ui::CanvasGroup>();
    GameObject& panel = engine::ui::CreateUiObject("Card", root.transform(), {0.08f, 0.3f}, {0.92f, 0.7f});
    Rounded(panel, Color::FromBytes(250, 244, 228)).SetRaycastTarget(false);
    card = &panel.transform();
    return root;
}

const Color kTitle = Color::FromBytes(60, 44, 30);
const Color kGo = Color::FromBytes(70, 180, 90);
const Color kAd = Color::FromBytes(240, 150, 40);

}  // namespace

VictoryWindowView& BuildVictoryWindow(engine::Transform& parent) {
    engine::WeakRef<engine::ui::CanvasGroup> group;
    Transform* card = nullptr;
    GameObject& root = Root(parent, "VictoryWindow", group, card);
    auto& view = root.AddComponent<VictoryWindowView>();
    view.rootCanvasGroup = group;
    Label(*card, "Title", "LEVEL COMPLETE!", 66, {0.05f, 0.8f}, {0.95f, 0.96f}, kTitle);
    view.rewardLabel = &Label(*card, "Reward", "0", 120, {0.1f, 0.52f}, {0.7f, 0.76f}, kTitle);
    view.multiplierLabel = &Label(*card, "Multiplier", "x1", 72, {0.66f, 0.52f}, {0.92f, 0.76f}, kAd);
    view.claimButton = &Button(*card, "ClaimButton", "CLAIM (AD)", {0.12f, 0.26f}, {0.88f, 0.44f}, kAd);
    view.doneButton = &Button(*card, "DoneButton", "DONE", {0.12f, 0.26f}, {0.88f, 0.44f}, kGo);
    view.continueButton = &Button(*card, "ContinueButton", "NO, THANKS", {0.25f, 0.05f}, {0.75f, 0.19f},
                                  Color::FromBytes(150, 140, 130));
    view.Bind();
    root.SetActive(false);
    return view;
}

RestartWindowView& BuildRestartWindow(engine::Transform& parent) {
    engine::WeakRef<engine::ui::CanvasGroup> group;
    Transform* card = nullptr;
    GameObject& root = Root(parent, "RestartWindow", group, card);
    auto& view = root.AddComponent<RestartWindowView>();
    view.rootCanvasGroup = group;
    view.header = &Label(*card, "Header", "TIME'S UP!", 96, {0.05f, 0.7f}, {0.95f, 0.94f}, kTitle);
    Label(*card, "Hint", "Tap to try again", 48, {0.05f, 0.52f}, {0.95f, 0.66f}, kTitle);
    view.continueButton =
        &Button(*card, "ContinueButton", "CONTINUE (AD)", {0.12f, 0.22f}, {0.88f, 0.42f}, kAd);
    view.restartButton = &Button(*card, "RestartButton", "RESTART", {0.12f, 0.22f}, {0.88f, 0.42f}, kGo);
    view.Bind();
    root.SetActive(false);
    return view;
}

}  // namespace fw::screens
