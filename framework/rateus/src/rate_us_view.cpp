/*
 * Builds the rating popup and a small example scene that opens it, and wires the example scene's
 * buttons. A tap there travels from the button to a signal of the view, and from that signal
 * through the controller to the rating service or to the model. Both builders store the buttons in
 * the view before they call Bind, because the example view's Bind connects just the buttons it
 * holds at that moment. The popup is returned inactive, the example scene as built.
 */
#include <fw/profile/user_records.h>
#include <fw/rateus/rate_us.h>
#include <fw/rateus/rate_us_module.h>

#include <engine/core/game_object.h>
#include <engine/core/scene.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/ui_system.h>
#include <fw/ui/window_kit.h>

namespace fw::rateus {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Transform;
namespace kit = fw::ui::kit;
using kit::Button;
using kit::Label;

const Color kTitle = kit::kInk;
// The two builders share these button colours: kRate paints RATE and SHOW RATE US, kLater paints
// LATER and LEVEL +1.
const Color kRate = kit::kGo;
const Color kLater = kit::kMuted;

}  // namespace

RateUsPopupView& BuildRateUsPopup(engine::Scene& scene, engine::Transform* parent) {
    GameObject& root = kit::StretchedRoot(scene, parent, "RateUsPopup");
    kit::Backdrop(root);
    auto& view = root.AddComponent<RateUsPopupView>();
    GameObject& card = kit::Card(root.transform(), {0.08f, 0.33f}, {0.92f, 0.67f});
    Label(card.transform(), "Title", "RATE US", 72, {0.05f, 0.8f}, {0.95f, 0.95f}, kTitle);
    Label(card.transform(), "Question", "How do you like the game?", 46, {0.05f, 0.66f}, {0.95f, 0.8f},
          kTitle);
    view.fullStarSprite = "builtin/round";
    view.unfullStarSprite = "builtin/round";
    GameObject& stars = engine::ui::CreateUiObject("Stars", card.transform(), {0.06f, 0.4f}, {0.94f, 0.64f});
    for (int i = 0; i < 5; ++i) {
        // A star owns a fifth of the row and is anchored at its middle: i = 2 gives left 0.4 and
        // an anchor at 0.5.
        const float left = 0.2f * static_cast<float>(i);
        // Square, so the round sprite stays a circle whatever the screen's shape.
        GameObject& star =
            engine::ui::CreateUiObject("Star" + std::to_string(i + 1), stars.transform(), {left + 0.1f, 0.5f},
                                       {left + 0.1f, 0.5f}, {140.0f, 140.0f});
        auto& image = star.AddComponent<engine::ui::Image>("builtin/round");
        auto& button = star.AddComponent<engine::ui::Button>();
        button.SetTargetGraphic(&image);
        Label(star.transform(), "Glyph", "\xE2\x98\x85", 96, {0, 0}, {1, 1}, Color::White());
        // Both lists grow in step, so index i means star i + 1 in each.
        view.starsButton.emplace_back(&button);
        view.starsImage.emplace_back(&image);
    }
    view.rateButton = &Button(card.transform(), "RateButton", "RATE", {0.1f, 0.08f}, {0.48f, 0.3f}, kRate);
    view.laterButton =
        &Button(card.transform(), "LaterButton", "LATER", {0.52f, 0.08f}, {0.9f, 0.3f}, kLater);
    view.Bind();
    root.SetActive(false);
    return view;
}

void ExampleRateSceneView::Bind() {
    // Emptied first, so a repeated Bind does not pile up a second connection per button.
    buttons_.clear();
    if (engine::ui::Button* show = showButton.Get()) {
        buttons_.push_back(show->OnClick().Connect([this] { onShowRateWindow_.Raise(); }));
    }
    if (engine::ui::Button* raise = raiseButton.Get()) {
        buttons_.push_back(raise->OnClick().Connect([this] { onRecalculateConditional_.Raise(); }));
    }
}

void ExampleRateSceneModel::RecalculateConditional() {
    // Changes the user record in place; nothing here saves it.
    data_->GetData<profile::UserData>().Level += 1;
}

// Connects nothing when the view is gone. Call it once: connections_ is not cleared first, so a
// second call would make one tap add 2 levels.
void ExampleRateSceneController::Initialize() {
    if (ExampleRateSceneView* view = view_.Get()) {
        connections_.push_back(view->OnShowRateWindow().Connect([this] { rateUs_->ShowRateWindow(); }));
        connections_.push_back(
            view->OnRecalculateConditional().Connect([this] { model_->RecalculateConditional(); }));
    }
}

ExampleRateSceneView& BuildExampleRateScene(engine::Scene& scene, engine::Transform* parent) {
    GameObject& root = kit::StretchedRoot(scene, parent, "ExampleRateScene");
    auto& view = root.AddComponent<ExampleRateSceneView>();
    view.showButton =
        &Button(root.transform(), "ShowButton", "SHOW RATE US", {0.15f, 0.2f}, {0.85f, 0.28f}, kRate);
    view.raiseButton =
        &Button(root.transform(), "RaiseButton", "LEVEL +1", {0.15f, 0.08f}, {0.85f, 0.16f}, kLater);
    view.Bind();
    return view;
}

}  // namespace fw::rateus
