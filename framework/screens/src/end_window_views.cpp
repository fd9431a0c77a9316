/*
 * Builds the object trees of the victory and restart windows and wires their views. Both start
 * from a shared root with backdrop, input group and card, then add labels and buttons to the card
 * and store references to them in the view. Bind comes last, once the buttons exist, and the
 * finished window is left inactive for its controller to show. No decision is taken here on which
 * of the overlapping buttons is seen; the views do that when they are given data.
 */
#include <fw/screens/end_windows.h>

#include <engine/core/game_object.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/ui_system.h>
#include <fw/ui/window_kit.h>

namespace fw::screens {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Transform;
namespace kit = ui::kit;
using kit::Button;
using kit::Label;

// The window's root: a dimmed full-screen backdrop (it takes the taps that reach no button) with an
// input group, and a card in the middle.
GameObject& Root(Transform& parent, const std::string& name, engine::WeakRef<engine::ui::CanvasGroup>& group,
                 Transform*& card) {
    GameObject& root = engine::ui::CreateUiObject(name, parent, {0, 0}, {1, 1});
    kit::Backdrop(root);
    // The group sits on the root so that one switch covers the card and its buttons. It goes back
    // through the reference because the view that will keep it is added by the caller afterwards.
    group = &root.AddComponent<engine::ui::CanvasGroup>();
    card = &kit::Card(root.transform(), {0.08f, 0.3f}, {0.92f, 0.7f}).transform();
    return root;
}

const Color kTitle = kit::kInk;
const Color kGo = kit::kGo;
// Marks what depends on a rewarded ad: the claim and continue buttons and the multiplier.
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
    // Shares its rectangle with the claim button. SetWindowData activates one and deactivates the
    // other, so they do not cover each other once the window has been given its data.
    view.doneButton = &Button(*card, "DoneButton", "DONE", {0.12f, 0.26f}, {0.88f, 0.44f}, kGo);
    view.continueButton =
        &Button(*card, "ContinueButton", "NO, THANKS", {0.25f, 0.05f}, {0.75f, 0.19f}, kit::kMuted);
    // Connects the three buttons assigned above; called earlier, it would find them unset and
    // leave their taps without effect.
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
    // Lies in the same rectangle as the restart button below. Draw picks one of the two from the
    // revive state, so a change to one rectangle should be made to both.
    view.continueButton =
        &Button(*card, "ContinueButton", "CONTINUE (AD)", {0.12f, 0.22f}, {0.88f, 0.42f}, kAd);
    view.restartButton = &Button(*card, "RestartButton", "RESTART", {0.12f, 0.22f}, {0.88f, 0.42f}, kGo);
    view.Bind();
    // Hidden until ShowWindow, which draws the data before it activates the object.
    root.SetActive(false);
    return view;
}

}  // namespace fw::screens
