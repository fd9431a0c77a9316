/*
 * Shows one currency from the player's wallet and keeps its number current. A wallet change makes
 * the provider read the count again and raise it; the model relays it, the controller hands it to
 * the view, and the view writes it to the label. The provider's GetWidgetData also records which
 * resource later changes refer to, so it has to run before those changes mean anything. The rest
 * builds the widget's objects in code and binds the parts: sprite list and provider for the
 * project, view, model and controller for the HUD scene.
 */
#include <fw/hud/hud.h>

#include <engine/core/game_object.h>
#include <engine/core/scene.h>
#include <engine/di/scene_context.h>
#include <engine/json/config_assets.h>
#include <engine/ui/canvas.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/ui_system.h>

#include <fw/hud/widgets.h>

#include <algorithm>
#include <cctype>

namespace fw::hud {

// The match is exact and case-sensitive; a name that is not listed gives an empty string instead
// of an error.
std::string SpriteAtlasesContainer::GetSprite(std::string_view name) const {
    return std::find(sprites.begin(), sprites.end(), name) != sprites.end() ? std::string(name)
                                                                            : std::string();
}

ResourceWidgetDataProvider::ResourceWidgetDataProvider(const SpriteAtlasesContainer& spriteAtlasesContainer,
                                                       analytics::TrackedUserProfileModel& userProfileModel,
                                                       profile::BaseUserProfileModel* baseProfileModel)
    : spriteAtlasesContainer_(&spriteAtlasesContainer), userProfileModel_(&userProfileModel) {
    // The handler captures this, so the provider has to stay at one address while it is connected.
    tracked_ = userProfileModel_->OnWalletUpdated().Connect([this] { Raise(); });
    // Both parameters can refer to the same object; the comparison keeps one wallet change from
    // being raised twice.
    if (baseProfileModel != nullptr && baseProfileModel != userProfileModel_) {
        base_ = baseProfileModel->OnWalletUpdated().Connect([this] { Raise(); });
    }
}

ResourceWidgetData ResourceWidgetDataProvider::GetWidgetData(std::string_view resource) {
    // Raise has no argument to tell it the resource, so the last one asked for here is the one
    // later updates report.
    currentResource_ = resource;
    std::string iconName(resource);
    // The cast to unsigned char matters because tolower is undefined for negative values. "Coins"
    // gives "coins_icon", while the count is still looked up under "Coins" as passed.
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
    // Icon and label are checked separately, so a widget without an icon still shows its count.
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
    // Connected before the first draw, so no change can slip by between drawing and listening.
    // Later updates touch the number alone; the icon is set by the draw.
    connection_ = _hudModel->UpdateResource().Connect(
        [this](double count) { _hudView->UpdateResourceWidgetValue(count); });
    _hudView->DrawResourceWidget(_hudModel->GetWidgetData());
}

ResourceWidgetView& BuildResourceWidget(engine::Transform& parent, std::string name,
                                        engine::Vector2 anchorMin, engine::Vector2 anchorMax) {
    namespace ui = engine::ui;
    engine::GameObject& object = ui::CreateUiObject(std::move(name), parent, anchorMin, anchorMax);
    auto& backing = object.AddComponent<ui::Image>("builtin/round");
    backing.SetType(ui::ImageType::Sliced);
    backing.SetColor(engine::Color(0.08f, 0.07f, 0.12f, 0.72f));
    // All three graphics of the widget opt out of raycasts, so it does not catch touches meant for
    // what lies beneath it.
    backing.SetRaycastTarget(false);
    auto& view = object.AddComponent<ResourceWidgetView>();

    // The icon a little larger than the pill is tall, so the coin reads as sitting on it.
    engine::GameObject& iconObject = ui::CreateUiObject("Icon", object.transform(), {0, 0.5f}, {0, 0.5f});
    auto& iconRect = static_cast<ui::RectTransform&>(iconObject.transform());
    // Anchor and pivot both sit on the left edge at mid-height, so the icon spans from -6 to 72
    // and sticks out of the pill by 6.
    iconRect.SetPivot({0, 0.5f});
    iconRect.SetSizeDelta({78, 78});
    iconRect.SetAnchoredPosition({-6, 0});
    auto& icon = iconObject.AddComponent<ui::Image>();
    icon.SetPreserveAspect(true);
    icon.SetRaycastTarget(false);

    engine::GameObject& labelObject = ui::CreateUiObject("Count", object.transform(), {0, 0}, {1, 1});
    auto& labelRect = static_cast<ui::RectTransform&>(labelObject.transform());
    labelRect.SetSizeDelta({-98, 0});  // 80 clear of the icon, 18 from the right end
    // With a centred pivot, a width 98 short leaves 49 on each side; the shift of 31 makes that 49
    // + 31 = 80 on the left and 49 - 31 = 18 on the right. Change size and shift together.
    labelRect.SetAnchoredPosition({31, 0});
    auto& label = labelObject.AddComponent<ui::Text>("0");
    label.SetFontSize(40);
    label.SetAlignment(ui::TextAnchor::MiddleCenter);
    label.SetColor(engine::Color::White());
    label.SetRaycastTarget(false);

    // The view draws through these two references and skips whichever is unset.
    view.icon = icon;
    view.label = label;
    return view;
}

HudView& BuildHud(engine::Scene& scene) {
    engine::GameObject& canvasObject = engine::ui::CreateUiObject(scene, "HudCanvas");
    auto& canvas = canvasObject.AddComponent<engine::ui::Canvas>();
    canvas.SetReferenceResolution({1080, 1920}, 0.5f);
    canvas.SetSortingOrder(kHudSortingOrder);
    auto& hud = canvasObject.AddComponent<HudView>();
    hud.resourceWidgetView =
        BuildResourceWidget(canvasObject.transform(), "CoinsWidget", kCoinsAnchorMin, kCoinsAnchorMax);
    return hud;
}

void HudInstaller::InstallBindings(engine::di::Container& c) {
    c.Bind<HudView>().AsSingle().From(engine::di::ComponentInHierarchy());
    c.Bind<HudModel>().AsSingle();
    // NonLazy creates the controller without anyone asking for it, and the IInitializable role is
    // what gets its Initialize called.
    c.Bind<engine::di::IInitializable, engine::di::IDisposable>().To<HudController>().AsSingle().NonLazy();
}

engine::di::Module MakeModule(std::string hudScene) {
    engine::di::Module module;
    module.name = "hud";
    // The provider's constructor takes models from these two namespaces, so their modules come
    // first.
    module.after = {"profile", "analytics"};
    module.assets = {engine::di::AssetUse::Of<SpriteAtlasesContainer>(kSpriteAtlasesAsset)};
    module.installProject = [](engine::di::Container& c) {
        auto& assets = c.Resolve<engine::json::ConfigAssets>();
        // The cast only drops const to suit the binding; the object is still the one the asset
        // service handed out, so treat it as read-only.
        c.Bind<SpriteAtlasesContainer>().FromInstance(std::const_pointer_cast<SpriteAtlasesContainer>(
            assets.GetShared<SpriteAtlasesContainer>(kSpriteAtlasesAsset)));
        // Transient because a provider remembers a single resource: with a shared one, the last
        // caller of GetWidgetData would redirect everyone's updates.
        c.Bind<ResourceWidgetDataProvider>().AsTransient();
    };
    // The scene name is captured by value because this function's parameter is gone by the time
    // the lambda runs.
    module.installScene = [hudScene](engine::di::Container& c, std::string_view scene) {
        if (scene == hudScene) {
            // Made while the scene's container is being built, so the view is there to be found.
            if (engine::Scene* target = c.GetScene();
                target != nullptr && target->FindFirstObjectOfType<HudView>(true) == nullptr) {
                // A scene that already holds a HudView keeps it; a second one would make the
                // lookup in the hierarchy ambiguous.
                BuildHud(*target);
            }
            c.Install<HudInstaller>();
        }
    };
    return module;
}

}  // namespace fw::hud
