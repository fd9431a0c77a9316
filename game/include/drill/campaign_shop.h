#pragma once
// The campaign's shop: drill-head looks and rig paints from "campaign/ShopConfiguration.json", bought
// with coins or keys or unlocked by a rewarded ad, the equipped ones applied to the rig as each run
// starts (and at once when the shop closes). A "SHOP" button beside the HUD's coin counter, or the S
// key, opens it; a key counter of the same look (fw::hud::ResourceWidgetView) follows every wallet
// change.
//
// An item's previewPrefab names its look: a head's object name ("MachineDrill"), or a paint colour
// ("#D8382C").

#include <drill/run_states.h>

#include <fw/shop/shop_view.h>

#include <engine/core/object.h>
#include <engine/di/module.h>
#include <engine/di/roles.h>
#include <engine/math.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace fw::ads {
class IAdsDisplayService;
class IAdsAvailableService;
}  // namespace fw::ads
namespace fw::hud {
class ResourceWidgetDataProvider;
class ResourceWidgetView;
class HudView;
}  // namespace fw::hud
namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui

namespace drill {

inline constexpr const char* kCampaignShopAsset = "campaign/ShopConfiguration";
inline constexpr std::string_view kHeadsSection = "heads";
inline constexpr std::string_view kRigSection = "rig";
inline constexpr const char* kShopPlacement = "shop_unlock";

// "#RRGGBB" as a colour; nothing for any other text.
std::optional<engine::Color> ParsePaint(std::string_view text);

// Reward items play a rewarded ad at "shop_unlock".
class AdsRewardManager final : public fw::shop::IRewardManager {
  public:
    using Inject = engine::di::Ctor<fw::ads::IAdsDisplayService*, fw::ads::IAdsAvailableService*>;
    AdsRewardManager(fw::ads::IAdsDisplayService* display, fw::ads::IAdsAvailableService* available)
        : display_(display), available_(available) {}
    bool IsRewardAvailable() const override;
    engine::Task<bool> GetReward() override;

  private:
    fw::ads::IAdsDisplayService* display_;
    fw::ads::IAdsAvailableService* available_;
};

struct CampaignShopScript {
    std::string steps;
};

class CampaignShop final : public engine::di::IInitializable, public engine::di::ITickable {
  public:
    using Inject =
        engine::di::Ctor<GameSceneStates&, fw::profile::BaseUserProfileModel&, fw::shop::ShopController&,
                         fw::shop::BaseUnlockWithSpendableService&, fw::hud::ResourceWidgetDataProvider&,
                         fw::hud::HudView*, CampaignShopScript*>;
    // `hud`: the scene's HUD, whose coin counter the script's lines report (null: none shown).
    CampaignShop(GameSceneStates& states, fw::profile::BaseUserProfileModel& profile,
                 fw::shop::ShopController& controller, fw::shop::BaseUnlockWithSpendableService& spend,
                 fw::hud::ResourceWidgetDataProvider& keys, fw::hud::HudView* hud = nullptr,
                 CampaignShopScript* script = nullptr);
    ~CampaignShop() override;

    void Initialize() override;
    void Tick() override;

    void Open();
    void Close();
    bool IsOpen() const { return view_ != nullptr && view_->IsShown(); }
    fw::shop::ShopView* View() const { return view_; }
    // The SHOP button beside the coin counter (a host with a main screen moves it there).
    engine::ui::Button* ShopButton() const { return shopButton_.Get(); }
    // The equipped head and paint onto the rig now.
    void ApplyEquipped();
    // Runs the steps (see drillrun --shop-script) one every few frames, logging "Shop script: ..." lines.
    void SetScript(std::string script);
    bool ScriptDone() const { return script_.empty(); }
    // The two counters as the script's lines report them ("Coins N  Keys M", as shown).
    std::string CoinText() const;
    std::string MessageText() const;

  private:
    void Build();
    std::string RunStep(const std::string& step);
    engine::GameObject& MakePreview(const fw::shop::IPreviewableItem& item, engine::Transform& root);

    GameSceneStates* states_;
    fw::profile::BaseUserProfileModel* profile_;
    fw::shop::ShopController* controller_;
    fw::shop::BaseUnlockWithSpendableService* spend_;
    fw::hud::ResourceWidgetDataProvider* keys_;
    fw::hud::HudView* hud_;
    fw::shop::ShopViewParts parts_;
    fw::shop::ShopView* view_ = nullptr;
    fw::shop::ShopViewListener listener_;
    engine::WeakRef<fw::hud::ResourceWidgetView> keysWidget_;
    engine::WeakRef<engine::ui::Button> shopButton_;
    engine::WeakRef<engine::ui::Text> message_;
    engine::ScopedConnection started_;
    engine::ScopedConnection keysChanged_;
    engine::ScopedConnection refused_;
    std::vector<engine::ScopedConnection> buttons_;
    std::vector<std::string> script_;
    int scriptWait_ = 0;
    std::string shownLook_;
};

// The shop's bindings in the campaign: the reward manager over the ads service, and the shop screen in
// the "Game" scene. Comes after "shop", "ads" and "hud".
engine::di::Module MakeCampaignShopModule(std::string script = {});

}  // namespace drill
