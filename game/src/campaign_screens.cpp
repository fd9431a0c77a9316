/*
 * Puts shop, missions and awards buttons on the main screen and hides the buttons that the shop
 * and the quest root bring themselves. Shop and quests are each optional and add their buttons
 * only when present. Without a main screen nothing is added or hidden.
 */
#include <drill/campaign_screens.h>
#include <drill/campaign_shop.h>

#include <fw/quests/quest_module.h>
#include <fw/screens/main_screen.h>

#include <engine/core/game_object.h>
#include <engine/ui/selectable.h>

namespace drill {

void CampaignScreens::Initialize() {
    if (mainScreen_ == nullptr) {
        return;
    }
    if (shop_ != nullptr) {
        mainScreen_->AddButton({"ShopButton", "SHOP", engine::Color::FromBytes(240, 190, 60),
                                [this] { shop_->IsOpen() ? shop_->Close() : shop_->Open(); }});
    }
    if (quests_ != nullptr) {
        mainScreen_->AddButton({"MissionsButton", "MISSIONS", engine::Color::FromBytes(90, 110, 200), [this] {
                                    // The root is looked up on each click, as it may not exist yet
                                    // when the button is added; until then a click does nothing.
                                    if (fw::quests::QuestRoot* root = quests_->Root()) {
                                        root->ShowDailyQuests();
                                    }
                                }});
        mainScreen_->AddButton({"AwardsButton", "AWARDS", engine::Color::FromBytes(150, 90, 190), [this] {
                                    if (fw::quests::QuestRoot* root = quests_->Root()) {
                                        root->ShowAchievements();
                                    }
                                }});
    }
    HideRunButtons();
    // The quest buttons are made as their root wakes, after this: by the main screen's show they are there.
    shown_ = mainScreen_->Shown().Connect([this](int) { HideRunButtons(); });
}

// Runs at start and again on every main screen show, so it must bear repeating and accept a shop
// button, root or quest button that is still null.
void CampaignScreens::HideRunButtons() {
    if (shop_ != nullptr) {
        if (engine::ui::Button* button = shop_->ShopButton()) {
            button->gameObject().SetActive(false);
        }
    }
    fw::quests::QuestRoot* root = quests_ != nullptr ? quests_->Root() : nullptr;
    if (root == nullptr) {
        return;
    }
    for (engine::ui::Button* button : {root->DailyButton(), root->AchievementsButton()}) {
        if (button != nullptr) {
            button->gameObject().SetActive(false);
        }
    }
}

}  // namespace drill
