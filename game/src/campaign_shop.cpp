/*
 * Runs the campaign's shop: builds its canvas, opens and closes it, and carries the equipped head
 * and paint over to the rig. Clicks go to the shop view, refusals come back as a message, and the
 * profile's equipped ids are read again at start, at each run start and on close. A good's preview
 * prefab string does double duty, as a "#RRGGBB" paint or as the name of a head. An optional
 * script drives the same paths step by step from Tick and logs what each step led to.
 */
#include <drill/campaign_shop.h>

#include <drill/drill_model.h>

#include <fw/ads/ads_service.h>
#include <fw/hud/hud.h>
#include <fw/profile/currencies.h>

#include <engine/core/game_object.h>
#include <engine/core/player.h>
#include <engine/core/scene.h>
#include <engine/json/config_assets.h>
#include <engine/log.h>
#include <engine/render/material.h>
#include <engine/render/renderer.h>
#include <engine/ui/canvas.h>
#include <engine/ui/graphic.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/selectable.h>
#include <engine/ui/ui_system.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace drill {

namespace ui = engine::ui;
using engine::Color;
using engine::GameObject;

// Accepts exactly '#' and six hex digits in either case; anything else gives nullopt, which
// callers take to mean that the good is not a paint. "#F0BE3C" becomes 0xF0BE3C, then the bytes
// 240, 190 and 60.
std::optional<Color> ParsePaint(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') {
        return std::nullopt;
    }
    unsigned value = 0;
    for (char c : text.substr(1)) {
        // Makes room for the next digit in the low four bits; six digits fill 24 bits, so nothing
        // is shifted out.
        value <<= 4;
        if (c >= '0' && c <= '9') {
            value |= static_cast<unsigned>(c - '0');
        } else if (c >= 'A' && c <= 'F') {
            value |= static_cast<unsigned>(c - 'A' + 10);
        } else if (c >= 'a' && c <= 'f') {
            value |= static_cast<unsigned>(c - 'a' + 10);
        } else {
            return std::nullopt;
        }
    }
    return Color::FromBytes(static_cast<std::uint8_t>(value >> 16),
                            static_cast<std::uint8_t>((value >> 8) & 0xFF),
                            static_cast<std::uint8_t>(value & 0xFF));
}

bool AdsRewardManager::IsRewardAvailable() const {
    return display_ != nullptr && available_ != nullptr && available_->IsRewardedAvailable(kShopPlacement);
}

engine::Task<bool> AdsRewardManager::GetReward() {
    // With no display the caller still gets a task to await, already finished with false.
    if (display_ == nullptr) {
        return engine::FromResult(false);
    }
    return display_->ShowRewardedAsync(kShopPlacement);
}

namespace {

ui::Text& Label(GameObject& parent, std::string text, int size, Color colour) {
    GameObject& object = ui::CreateUiObject("Label", parent.transform(), {0, 0}, {1, 1});
    auto& label = object.AddComponent<ui::Text>(std::move(text));
    label.SetFontSize(size);
    label.SetAlignment(ui::TextAnchor::MiddleCenter);
    label.SetColor(colour);
    // The label covers its whole parent, so it must not take the taps meant for the button beneath
    // it.
    label.SetRaycastTarget(false);
    return label;
}

ui::Button& MakeButton(engine::Transform& parent, const std::string& name, std::string text,
                       engine::Vector2 min, engine::Vector2 max, Color colour) {
    GameObject& object = ui::CreateUiObject(name, parent, min, max);
    object.AddComponent<ui::Image>().SetColor(colour);
    auto& button = object.AddComponent<ui::Button>();
    Label(object, std::move(text), 40, Color(0.1f, 0.08f, 0.06f, 1));
    return button;
}

// The result points into the configuration itself, so it must not outlive it. Null means that the
// section is unknown or holds no such id, as when nothing valid is equipped.
const fw::shop::ShopGoodData* FindGood(const fw::shop::ShopConfiguration& config, std::string_view section,
                                       std::string_view id) {
    if (const fw::shop::ShopInventory* inventory = config.FindInventory(section)) {
        for (const fw::shop::ShopGoodData& good : inventory->inventory) {
            if (good.inventoryId == id) {
                return &good;
            }
        }
    }
    return nullptr;
}

constexpr Color kGold = Color::FromBytes(255, 200, 60);

}  // namespace

CampaignShop::CampaignShop(GameSceneStates& states, fw::profile::BaseUserProfileModel& profile,
                           fw::shop::ShopController& controller,
                           fw::shop::BaseUnlockWithSpendableService& spend,
                           fw::hud::ResourceWidgetDataProvider& keys, fw::hud::HudView* hud,
                           CampaignShopScript* script)
    : states_(&states),
      profile_(&profile),
      controller_(&controller),
      spend_(&spend),
      keys_(&keys),
      hud_(hud) {
    if (script != nullptr && !script->steps.empty()) {
        SetScript(script->steps);
    }
}

// A shop destroyed while on show still closes its controller. It goes to the controller directly
// and not through Close(), which would also search the scene and repaint the rig.
CampaignShop::~CampaignShop() {
    if (view_ != nullptr && view_->IsShown() && controller_->IsOpen()) {
        controller_->Close();
    }
}

void CampaignShop::Initialize() {
    // Has to come first: it creates the key counter that is drawn below and the message label that
    // refusals are written to.
    Build();
    started_ = states_->RunStarted().Connect([this] { ApplyEquipped(); });
    keysChanged_ = keys_->UpdateResource().Connect([this](double count) {
        if (fw::hud::ResourceWidgetView* widget = keysWidget_.Get()) {
            widget->UpdateView(count);
        }
    });
    refused_ = spend_->Refused().Connect([this](const fw::shop::IShopItem&, const std::string& reason) {
        if (ui::Text* message = message_.Get()) {
            message->SetText(reason);
        }
    });
    // The subscription above only brings later changes, so the counter gets its starting value
    // here.
    if (fw::hud::ResourceWidgetView* widget = keysWidget_.Get()) {
        widget->Draw(keys_->GetWidgetData(fw::profile::Currencies::KEYS));
    }
    ApplyEquipped();
}

std::string CampaignShop::CoinText() const {
    // What the counters show rather than what the wallet holds, so a script catches a counter that
    // missed a change.
    const auto shown = [](const fw::hud::ResourceWidgetView* widget) {
        const ui::Text* label = widget != nullptr ? widget->label.Get() : nullptr;
        return label != nullptr ? label->GetText() : std::string("(no counter)");
    };
    return "Coins " + shown(hud_ != nullptr ? hud_->resourceWidgetView.Get() : nullptr) + "  Keys " +
           shown(keysWidget_.Get());
}

std::string CampaignShop::MessageText() const {
    ui::Text* message = message_.Get();
    return message != nullptr ? message->GetText() : std::string();
}

void CampaignShop::Build() {
    engine::Scene& scene = states_->gameObject().GetScene();
    GameObject& canvasObject = ui::CreateUiObject(scene, "ShopCanvas");
    auto& canvas = canvasObject.AddComponent<ui::Canvas>();
    canvas.SetReferenceResolution({1080, 1920}, 0.5f);
    canvas.SetSortingOrder(60);
    GameObject& pool = ui::CreateUiObject("ShopPool", canvasObject.transform());
    // Whatever is parented to the pool stays hidden, since an inactive parent makes its children
    // inactive too.
    pool.SetActive(false);

    parts_ = fw::shop::BuildShopView(
        canvasObject.transform(), pool.transform(), *controller_,
        [this](const fw::shop::IPreviewableItem& item, engine::Transform& root) -> GameObject& {
            return MakePreview(item, root);
        },
        std::string(kHeadsSection),
        [](fw::shop::ShopListElement& cell) {
            ui::Image* icon = cell.itemIcon.Get();
            if (icon == nullptr || cell.Item() == nullptr) {
                return;
            }
            // A paint tints its cell's icon with its own colour; a head's prefab name does not
            // parse, so its icon stays white.
            const std::optional<Color> paint = ParsePaint(cell.Item()->PreviewPrefab());
            icon->SetColor(paint.value_or(Color::White()));
        });
    view_ = parts_.view;
    view_->shopViewListener = &listener_;
    engine::Transform& root = view_->transform();

    // Keeps every click connection in buttons_, so they last as long as the shop does.
    auto connect = [this](ui::Button& button, std::function<void()> action) {
        buttons_.push_back(button.OnClick().Connect(std::move(action)));
    };
    connect(MakeButton(root, "HeadsTab", "HEADS", {0.08f, 0.9f}, {0.46f, 0.95f}, kGold),
            [this] { view_->OnInventoryCategorySelected(std::string(kHeadsSection)); });
    connect(MakeButton(root, "RigTab", "RIG PAINT", {0.54f, 0.9f}, {0.92f, 0.95f}, kGold),
            [this] { view_->OnInventoryCategorySelected(std::string(kRigSection)); });
    connect(
        MakeButton(root, "Unlock", "UNLOCK", {0.08f, 0.1f}, {0.46f, 0.16f}, Color::FromBytes(120, 200, 90)),
        [this] {
            // Clears the last refusal before the new attempt, so that any text left after the
            // click belongs to this one.
            if (ui::Text* message = message_.Get()) {
                message->SetText("");
            }
            view_->OnUnlockClicked();
        });
    connect(MakeButton(root, "WatchAd", "AD: RANDOM", {0.54f, 0.1f}, {0.92f, 0.16f},
                       Color::FromBytes(110, 170, 235)),
            [this] { view_->OnUnlockRandomWithReward(); });
    connect(
        MakeButton(root, "Close", "CLOSE", {0.34f, 0.025f}, {0.66f, 0.075f}, Color::FromBytes(220, 220, 215)),
        [this] { Close(); });
    GameObject& messageObject = ui::CreateUiObject("Message", root, {0.04f, 0.565f}, {0.96f, 0.595f});
    message_ = &Label(messageObject, "", 34, Color::FromBytes(255, 120, 100));

    // The button and the key counter above everything; the coins are the HUD's counter, between them.
    GameObject& bar =
        ui::CreateUiObject("ShopBar", canvasObject.transform(), {0.02f, 0.955f}, {0.62f, 0.99f});
    // The bar hangs from the canvas and not from the view's root, so this button is still there to
    // open the shop when the view is hidden.
    auto& shopButton = MakeButton(bar.transform(), "ShopButton", "SHOP", {0, 0}, {0.3f, 1}, kGold);
    connect(shopButton, [this] { IsOpen() ? Close() : Open(); });
    shopButton_ = &shopButton;
    keysWidget_ = fw::hud::BuildResourceWidget(bar.transform(), "KeysWidget", {0.69f, 0}, {1, 1});
}

// The prefab string picks the look: a paint shows as an image in its colour, while any other good
// gets the drill icon untinted. The caption shows the string itself, with "Rig paint" before a
// colour.
GameObject& CampaignShop::MakePreview(const fw::shop::IPreviewableItem& item, engine::Transform& root) {
    GameObject& preview = ui::CreateUiObject("PreviewLook", root, {0, 0}, {1, 1});
    const std::optional<Color> paint = ParsePaint(item.PreviewPrefab());
    GameObject& picture = ui::CreateUiObject("Picture", preview.transform(), {0.2f, 0.2f}, {0.8f, 1.0f});
    auto& image = picture.AddComponent<ui::Image>(paint ? std::string() : std::string("art/drill_icon"));
    image.SetPreserveAspect(true);
    image.SetColor(paint.value_or(Color::White()));
    image.SetRaycastTarget(false);
    GameObject& caption = ui::CreateUiObject("Caption", preview.transform(), {0, 0}, {1, 0.16f});
    Label(caption, paint ? "Rig paint " + item.PreviewPrefab() : item.PreviewPrefab(), 44, Color::White());
    return preview;
}

void CampaignShop::Open() {
    // Opening an open shop does nothing, so a message on show is not wiped by a second call.
    if (view_ == nullptr || view_->IsShown()) {
        return;
    }
    if (ui::Text* message = message_.Get()) {
        message->SetText("");
    }
    view_->Show();
    engine::log::Info("Shop opened");
}

void CampaignShop::Close() {
    if (view_ == nullptr || !view_->IsShown()) {
        return;
    }
    view_->Hide();
    // What was equipped while the shop was open reaches the rig here, without waiting for the next
    // run.
    ApplyEquipped();
    engine::log::Info("Shop closed");
}

void CampaignShop::Tick() {
    if (states_->gameObject().GetPlayer().GetInput().GetKeyDown('s')) {
        IsOpen() ? Close() : Open();
    }
    // The countdown runs only while steps remain. A wait of 60 reaches zero on the 60th tick, and
    // the step runs in that same tick.
    if (!script_.empty() && --scriptWait_ <= 0) {
        // A copy, because the next line erases the element it comes from.
        const std::string step = script_.front();
        script_.erase(script_.begin());
        const std::string result = RunStep(step);  // before the state it changes is read
        engine::log::Info("Shop script: " + step + " -> " + result + "; " + CoinText() + "; heads " +
                          profile_->GetEquippedItemId(kHeadsSection) + ", rig " +
                          profile_->GetEquippedItemId(kRigSection));
        // A wait step has set its own countdown in RunStep, which the usual gap would overwrite.
        if (step.rfind("wait", 0) != 0) {
            scriptWait_ = 30;  // half a second between steps
        }
    }
}

// Replaces any steps still pending with the comma-separated ones and drops empty entries:
// "open,,close" gives two steps. Spaces are kept, so " close" would not match its verb.
void CampaignShop::SetScript(std::string script) {
    script_.clear();
    std::size_t start = 0;
    while (start <= script.size()) {
        // With no comma left, find returns npos and min turns it into the end of the text. For
        // "open,close" the second pass cuts at 10, start becomes 11 and the loop ends.
        const std::size_t comma = std::min(script.find(',', start), script.size());
        if (comma > start) {
            script_.push_back(script.substr(start, comma - start));
        }
        start = comma + 1;
    }
    scriptWait_ = 60;
}

// Splits a step at its first colon, so "section:x" gives the verb "section" and the argument "x",
// and runs it through the same calls as the buttons. The text returned goes to the log only; a
// failed step does not stop the script.
std::string CampaignShop::RunStep(const std::string& step) {
    const std::size_t colon = step.find(':');
    const std::string verb = step.substr(0, colon);
    const std::string arg = colon == std::string::npos ? std::string() : step.substr(colon + 1);
    auto cell = [this](const std::string& id) -> fw::shop::ShopListElement* {
        // Only the pages now in the view are searched, so an item of another section is found only
        // after a "section" step.
        for (fw::shop::ShopShowroomPage* page : view_->Pages()) {
            if (fw::shop::ShopListElement* found = page->TryGet(id)) {
                return found;
            }
        }
        return nullptr;
    };
    if (verb == "open") {
        Open();
        return IsOpen() ? "open" : "not open";
    }
    if (verb == "close") {
        Close();
        return "closed";
    }
    if (verb == "wait") {
        // atoi gives 0 for a missing or non-numeric argument, which max raises to one frame;
        // "wait:90" waits 90.
        scriptWait_ = std::max(1, std::atoi(arg.c_str()));
        return "waiting " + std::to_string(scriptWait_) + " frames";
    }
    // The steps above work with the shop closed; those below act on the view's pages and need it
    // on show.
    if (!IsOpen()) {
        return "the shop is closed";
    }
    if (verb == "section") {
        view_->OnInventoryCategorySelected(arg);
        return "section " + view_->ShopInventoryCategory() + ", " + std::to_string(view_->Pages().size()) +
               " pages";
    }
    if (verb == "page") {
        view_->scrollPager.Get()->GoToPage(std::atoi(arg.c_str()));
        return "page " + std::to_string(view_->scrollPager.Get()->CurrentPage());
    }
    fw::shop::ShopListElement* target = cell(arg);
    if (target == nullptr) {
        return "no item " + arg + " in this section";
    }
    if (verb == "select") {
        view_->SelectItem(*target);
        // The distance from the first page to the one holding the item is its page number, so an
        // item on the third page goes to 2.
        view_->scrollPager.Get()->GoToPage(static_cast<int>(
            std::find_if(view_->Pages().begin(), view_->Pages().end(),
                         [&](fw::shop::ShopShowroomPage* p) { return p->TryGet(arg) != nullptr; }) -
            view_->Pages().begin()));
        return "selected";
    }
    if (verb == "buy") {
        view_->SelectItem(*target);
        if (ui::Text* message = message_.Get()) {
            message->SetText("");
        }
        view_->OnUnlockClicked();
        // Ownership is what counts, so buying an item that was already owned also reports
        // "unlocked".
        if (profile_->HasItem(arg)) {
            return "unlocked";
        }
        // The Refused handler fills the message. If it is still empty, the answer has yet to come
        // or gave no reason.
        return MessageText().empty() ? "pending or refused" : "refused: " + MessageText();
    }
    return "unknown step";
}

// Looks up the profile's equipped ids in the shop configuration and applies what it finds to the
// scene. An id that is not found leaves that part of the rig as it is.
void CampaignShop::ApplyEquipped() {
    const fw::shop::ShopConfiguration& config = controller_->Model().Configuration();
    engine::SceneManager& scenes = states_->gameObject().GetScene().Manager();
    std::string shown;
    if (const auto* head = FindGood(config, kHeadsSection, profile_->GetEquippedItemId(kHeadsSection))) {
        for (DrillRotator* rotator : scenes.FindObjectsOfType<DrillRotator>(true)) {
            // Every rotator is offered the head, and it counts as shown if at least one of them
            // accepts it.
            if (rotator->ShowDrill(head->previewPrefab)) {
                shown = "head " + head->previewPrefab;
            }
        }
    }
    const auto* paintItem = FindGood(config, kRigSection, profile_->GetEquippedItemId(kRigSection));
    const std::optional<Color> paint =
        paintItem != nullptr ? ParsePaint(paintItem->previewPrefab) : std::nullopt;
    if (paint) {
        // The rig's painted parts share one material.
        bool painted = false;
        for (engine::MeshRenderer* renderer : scenes.FindObjectsOfType<engine::MeshRenderer>(true)) {
            for (const auto& material : renderer->SharedMaterials()) {
                // The first material of this name takes the colour and the rest are passed over.
                if (!painted && material != nullptr && material->name == "RigPaint") {
                    material->SetMainColor(*paint);
                    painted = true;
                }
            }
        }
        if (painted) {
            // With both applied the text reads like "head X, paint #F0BE3C"; with the paint alone
            // the comma is left out.
            shown += (shown.empty() ? "paint " : ", paint ") + paintItem->previewPrefab;
        }
    }
    // This runs at every run start and shop close, so the look is logged only when it differs from
    // the last one logged.
    if (!shown.empty() && shown != shownLook_) {
        engine::log::Info("Rig look: " + shown);
        shownLook_ = shown;
    }
}

// Binds the ad reward manager for the whole project, and the shop with its model and controller
// for the "Game" scene only.
engine::di::Module MakeCampaignShopModule(std::string script) {
    engine::di::Module module;
    module.name = "campaign_shop";
    module.after = {"shop", "ads", "hud", "analytics", "campaign"};
    module.installProject = [](engine::di::Container& c) {
        c.Bind<fw::shop::IRewardManager>().To<AdsRewardManager>().AsSingle();
    };
    // The script is captured by value, as the installer may run after this function has returned
    // and its parameter is gone.
    module.installScene = [script](engine::di::Container& c, std::string_view scene) {
        if (scene != "Game") {
            return;
        }
        // The scene's own model and controller, so they go with the scene.
        c.Bind<fw::shop::ShopModel>().AsSingle();
        c.Bind<fw::shop::ShopController>().AsSingle();
        c.Bind<engine::di::IInitializable, engine::di::ITickable>().To<CampaignShop>().AndSelf().AsSingle();
        // Bound even when the script is empty; the shop's constructor then leaves its step list
        // empty.
        c.Bind<CampaignShopScript>().FromInstance(
            std::make_shared<CampaignShopScript>(CampaignShopScript{script}));
    };
    return module;
}

}  // namespace drill
