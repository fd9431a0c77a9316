#include <fw/hud/hud.h>

#include <engine/di/scene_context.h>
#include <engine/json/config_assets.h>

#include <fw/hud/widgets.h>

#include <algorithm>
#include <cctype>

namespace fw::hud {

std::string SpriteAtlasesContainer::GetSprite(std::string_view name) const {
    return std::find(sprites.begin(), sprites.end(), name) != sprites.end() ? std::string(name)
                                                                            : std::string();
}

ResourceWidgetDataProvider::ResourceWidgetDataProvider(const SpriteAtlasesContainer& spriteAtlasesContainer,
                                                       analytics::TrackedUserProfileModel& userProfileModel,
                                                       profile::BaseUserProfileModel* baseProfileModel)
    : spriteAtlasesContainer_(&spriteAtlasesContainer), userProfileModel_(&userProfileModel) {
    tracked_ = userProfileModel_->OnWalletUpdated().Connect([this] { Raise(); });
    if (baseProfileModel != nullptr && baseProfileModel != userProfileModel_) {
        base_ = baseProfileModel->OnWalletUpdated().Connect([this] { Raise(); });
    }
}

ResourceWidgetData ResourceWidgetDataProvider::GetWidgetData(std::string_view resource) {
    currentResource_ = resource;
    std::string iconName(resource);
    std::transform(iconName.begin(), iconName.end(), iconName.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    iconName += "_icon";
    return {spriteAtlasesContainer_->GetSprite(iconName),
            userProfileModel_->GetCurrencyCount(currentResource_)};
}

void ResourceWidgetDataProvider::Raise() {
    updateResource_.Raise(userProfileModel_->GetCurrencyCount(currentResource_));
}

void ResourceWidgetView::Draw(const ResourceWidgetData& data) {
    if (engine::ui::Image* image = icon.Get()) {
        image->SetSprite(data.Icon);
    }
    UpdateView(data.Count);
}

void ResourceWidgetView::UpdateView(double count) {
    if (engine::ui::Text* text = label.Get()) {
        text->SetText(FormatWhole(count));
    }
}

HudModel::HudModel(ResourceWidgetDataProvider& resourceWidgetDataProvider)
    : _resourceWidgetDataProvider(&resourceWidgetDataProvider) {
    connection_ = _resourceWidgetDataProvider->UpdateResource().Connect(
        [this](double count) { updateResource_.Raise(count); });
}

void HudView::DrawResourceWidget(const ResourceWidgetData& data) {
    if (ResourceWidgetView* view = resourceWidgetView.Get()) {
        view->Draw(data);
    }
}

void HudView::UpdateResourceWidgetValue(double count) {
    if (ResourceWidgetView* view = resourceWidgetView.Get()) {
        view->UpdateView(count);
    }
}

void HudController::Initialize() {
    connection_ = _hudModel->UpdateResource().Connect(
        [this](double count) { _hudView->UpdateResourceWidgetValue(count); });
    _hudView->DrawResourceWidget(_hudModel->GetWidgetData());
}

void HudInstaller::InstallBindings(engine::di::Container& c) {
    c.Bind<HudView>().AsSingle().From(engine::di::ComponentInHierarchy());
    c.Bind<HudModel>().AsSingle();
    c.Bind<engine::di::IInitializable, engine::di::IDisposable>().To<HudController>().AsSingle().NonLazy();
}

engine::di::Module MakeModule(std::string hudScene) {
    engine::di::Module module;
    module.name = "hud";
    module.after = {"profile", "analytics"};
    module.assets = {engine::di::AssetUse::Of<SpriteAtlasesContainer>(kSpriteAtlasesAsset)};
    module.installProject = [](engine::di::Container& c) {
        auto& assets = c.Resolve<engine::json::ConfigAssets>();
        c.Bind<SpriteAtlasesContainer>().FromInstance(std::const_pointer_cast<SpriteAtlasesContainer>(
            assets.GetShared<SpriteAtlasesContainer>(kSpriteAtlasesAsset)));
        c.Bind<ResourceWidgetDataProvider>().AsTransient();
    };
    module.installScene = [hudScene](engine::di::Container& c, std::string_view scene) {
        if (scene == hudScene) {
            c.Install<HudInstaller>();
        }
    };
    return module;
}

}  // namespace fw::hud
