/*
 * Builds the main and game screens in code and gives each a view component that relays button
 * clicks and takes display changes. A build function creates the objects, stores weak references
 * to them in the view and calls Bind last, which connects the clicks to the view's own signals.
 * Later calls go through those weak references, so a part that is absent or destroyed is skipped.
 * Both views share the two helpers for connecting and enabling buttons.
 */
#include <fw/screens/main_screen.h>

#include <engine/core/game_object.h>
#include <engine/tween/tween.h>
#include <engine/ui/layout_group.h>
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

const Color kGo = kit::kGo;
const Color kQuiet = Color::FromBytes(70, 62, 96);
const Color kCream = kit::kCard;
// Sizes each added button, and its y also sets the height of the row that holds them, so the two
// stay matched.
constexpr engine::Vector2 kRowButtonSize{300, 120};

void SetInteractable(engine::WeakRef<engine::ui::Button>& button, bool value) {
    if (engine::ui::Button* b = button.Get()) {
        b->SetInteractable(value);
    }
}

// Forwards a button's click to a view signal. The lambda keeps a reference to the signal, so the
// signal must live as long as the connection stored in the vector. An empty reference adds
// nothing.
void Connect(std::vector<engine::ScopedConnection>& into, engine::WeakRef<engine::ui::Button>& button,
             engine::Signal<>& signal) {
    if (engine::ui::Button* b = button.Get()) {
        into.push_back(b->OnClick().Connect([&signal] { signal.Raise(); }));
    }
}

}  // namespace

// ---- main screen

void MainScreenWindowView::Bind() {
    // Dropping the old connections first lets Bind run again, after a button is replaced for
    // instance, without one click raising its signal twice.
    buttons_.clear();
    Connect(buttons_, playButton, playButtonClick_);
    Connect(buttons_, settingsButton, settingsButtonClick_);
    Connect(buttons_, contactUsButton, contactUsButtonClick_);
}

// Covers the built-in buttons and those made by AddButton. Entries in extra_ whose button is gone
// stay in the list and are passed over.
void MainScreenWindowView::SetViewInteractable(bool value) {
    interactable_ = value;
    SetInteractable(playButton, value);
    SetInteractable(settingsButton, value);
    SetInteractable(contactUsButton, value);
    for (engine::WeakRef<engine::ui::Button>& button : extra_) {
        SetInteractable(button, value);
    }
}

// Opens or folds the panel along x only; y and z stay at 1, so it unrolls sideways. Without a
// tween manager the final scale is set at once.
void MainScreenWindowView::SetSettingsPanelActive(bool active, engine::TweenManager* tweens) {
    engine::ui::RectTransform* panel = settingsPanel.Get();
    if (panel == nullptr) {
        return;
    }
    const engine::Vector3 to{active ? 1.0f : 0.0f, 1.0f, 1.0f};
    if (tweens == nullptr) {
        panel->SetLocalScale(to);
        return;
    }
    // The panel's address serves as the tag, so a tween still running from an earlier call is
    // stopped before the next starts. Otherwise an opening and a closing tween could both write
    // the scale.
    tweens->Kill(panel);
    tweens->Scale(*panel, to, settingsPanelAnimationDuration).SetTag(panel);
}

void MainScreenWindowView::SetLevel(int level) {
    if (engine::ui::Text* label = levelLabel.Get()) {
        label->SetText("LEVEL " + std::to_string(level));
    }
}

// Adds a button for another module and returns it, because Bind does not connect it: the caller
// hooks up the click itself. The reference kept in extra_ is how SetViewInteractable reaches it.
engine::ui::Button& MainScreenWindowView::AddButton(const MainScreenButton& button) {
    // Without a row the button goes straight under the view's own transform.
    Transform& row = buttonsRow.Get() != nullptr ? buttonsRow.Get()->transform() : transform();
    GameObject& object = engine::ui::CreateUiObject(button.name, row);
    engine::ui::AsRect(object.transform())->SetSizeDelta(kRowButtonSize);
    engine::ui::Button& made = kit::MakeButton(object, button.caption, 46, button.color);
    extra_.emplace_back(&made);
    return made;
}

MainScreenWindowView& BuildMainScreenView(engine::Scene& scene, Transform* parent) {
    GameObject& root = kit::StretchedRoot(scene, parent, "MainScreen");
    auto& view = root.AddComponent<MainScreenWindowView>();
    Transform& r = root.transform();

    // The level on a backing, so it reads over any rock.
    GameObject& backing = engine::ui::CreateUiObject("LevelBacking", r, {0.22f, 0.57f}, {0.78f, 0.65f});
    // Not a raycast target, so the backing does not catch touches meant for what lies beneath it.
    kit::Rounded(backing, Color::FromBytes(20, 16, 30, 170)).SetRaycastTarget(false);
    view.levelLabel = &Label(backing.transform(), "Level", "LEVEL 1", 76, {0, 0}, {1, 1}, kCream);
    view.playButton = &Button(r, "PlayButton", "PLAY", {0.18f, 0.41f}, {0.82f, 0.53f}, kGo, 110);

    // Buttons other modules hook on (shop, quests), centred in a row that fits them.
    GameObject& row = engine::ui::CreateUiObject("ButtonsRow", r);
    auto* rowRect = engine::ui::AsRect(row.transform());
    rowRect->SetAnchors({0.5f, 0.31f}, {0.5f, 0.31f});
    rowRect->SetPivot({0.5f, 0.5f});
    // The width starts at 0 and comes from the layout's content fitting. Two buttons need 300 + 30
    // + 300 = 630 units, and the centre pivot spreads them 315 to each side.
    rowRect->SetSizeDelta({0, kRowButtonSize.y});
    auto& layout = row.AddComponent<engine::ui::LayoutGroup>(engine::ui::LayoutAxis::Horizontal);
    layout.SetSpacing({30, 0});
    layout.SetFitContent(true);
    view.buttonsRow = rowRect;

    // SETTINGS and CONTACT mirror each other about the middle: 0.06 to 0.46 and 0.54 to 0.94, with
    // a gap of 0.08 of the width between them.
    view.settingsButton = &Button(r, "SettingsButton", "SETTINGS", {0.06f, 0.1f}, {0.46f, 0.16f}, kQuiet, 44);
    view.contactUsButton = &Button(r, "ContactButton", "CONTACT", {0.54f, 0.1f}, {0.94f, 0.16f}, kQuiet, 44);

    // Kept for the panel animation; folded away.
    GameObject& panel = engine::ui::CreateUiObject("SettingsPanel", r, {0.06f, 0.17f}, {0.94f, 0.24f});
    view.settingsPanel = engine::ui::AsRect(panel.transform());
    // Matches the folded scale SetSettingsPanelActive uses, so the first opening grows from zero
    // width.
    view.settingsPanel.Get()->SetLocalScale({0.0f, 1.0f, 1.0f});

    // Must follow the button assignments, since Connect skips empty references and a button set
    // later would stay silent.
    view.Bind();
    return view;
}

// ---- game screen

void GameScreenWindowView::Bind() {
    buttons_.clear();
    Connect(buttons_, restartButton, restartButtonClick_);
    Connect(buttons_, victoryButton, victoryButtonClick_);
    Connect(buttons_, looseButton, looseButtonClick_);
    Connect(buttons_, interstitialButton, interstitialButtonClick_);
}

void GameScreenWindowView::SetViewInteractable(bool value) {
    SetInteractable(restartButton, value);
    SetInteractable(victoryButton, value);
    SetInteractable(looseButton, value);
    SetInteractable(interstitialButton, value);
}

// The restart button has its own switch, while the win, lose and ad buttons appear or vanish
// together.
void GameScreenWindowView::ShowButtons(bool restart, bool test) {
    if (engine::ui::Button* b = restartButton.Get()) {
        b->gameObject().SetActive(restart);
    }
    // The list holds pointers to the members, so the weak references are looped over without being
    // copied.
    for (engine::WeakRef<engine::ui::Button>* button : {&victoryButton, &looseButton, &interstitialButton}) {
        if (engine::ui::Button* b = button->Get()) {
            b->gameObject().SetActive(test);
        }
    }
}

void GameScreenWindowView::Draw(const GameScreenWindowData& data) {
    // Counts each call, even when there is no stage bar to draw.
    ++draws_;
    StageBar* bar = stageBar.Get();
    if (bar == nullptr) {
        return;
    }
    // Hidden before Init, so the bar is not on view while it is being set up, and it stays hidden
    // when the data does not ask for it.
    bar->Hide();
    if (data.ShowStageBar) {
        bar->Init(data);
        bar->Show();
    }
}

// Refreshes the bar without Init, Show or Hide, so visibility stays as Draw or HideStageBar left
// it.
void GameScreenWindowView::UpdateData(const GameScreenWindowData& data) {
    if (StageBar* bar = stageBar.Get(); bar != nullptr && data.ShowStageBar) {
        bar->UpdateData(data);
    }
}

void GameScreenWindowView::HideStageBar() {
    if (StageBar* bar = stageBar.Get()) {
        bar->Hide();
    }
}

GameScreenWindowView& BuildGameScreenView(engine::Scene& scene, Transform* parent,
                                          engine::TweenManager* tweens) {
    // No graphic on the root: the run's own controls below take every touch the screen's buttons do not.
    GameObject& root = kit::StretchedRoot(scene, parent, "GameScreen");
    auto& view = root.AddComponent<GameScreenWindowView>();
    Transform& r = root.transform();
    view.stageBar = &BuildStageBar(r, tweens);
    // RESTART sits alone on the right, and the other three share the left in steps of 0.18, each
    // 0.16 wide. Hiding either group through ShowButtons leaves the other in place.
    view.restartButton = &Button(r, "RestartButton", "RESTART", {0.7f, 0.03f}, {0.96f, 0.08f}, kQuiet, 40);
    view.victoryButton = &Button(r, "VictoryButton", "WIN", {0.04f, 0.03f}, {0.2f, 0.08f}, kGo, 36);
    view.looseButton =
        &Button(r, "LooseButton", "LOSE", {0.22f, 0.03f}, {0.38f, 0.08f}, Color::FromBytes(200, 70, 60), 36);
    view.interstitialButton = &Button(r, "InterstitialButton", "AD", {0.4f, 0.03f}, {0.56f, 0.08f},
                                      Color::FromBytes(240, 150, 40), 36);
    view.Bind();
    return view;
}

}  // namespace fw::screens
