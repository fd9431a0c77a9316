/*
 * Asks for the rating prompt whenever the main screen is shown again, leaving out its first show,
 * and binds this to the "Game" scene only.
 */
#include <drill/campaign_rate_us.h>

namespace drill {

void CampaignRateUs::Initialize() {
    if (mainScreen_ == nullptr) {
        return;
    }
    shown_ = mainScreen_->Shown().Connect([this](int shows) {
        // The show count starts the prompt at 2; AskIfDue decides the rest.
        if (shows > 1) {
            prompt_->AskIfDue();
        }
    });
}

engine::di::Module MakeCampaignRateUsModule() {
    engine::di::Module module;
    module.name = "campaign_rateus";
    module.after = {"screens", "rateus"};
    module.installScene = [](engine::di::Container& c, std::string_view scene) {
        if (scene == "Game") {
            c.Bind<engine::di::IInitializable, engine::di::IDisposable>().To<CampaignRateUs>().AsSingle();
        }
    };
    return module;
}

}  // namespace drill
