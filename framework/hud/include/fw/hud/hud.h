#pragma once
// The HUD's coin counter: ResourceWidgetDataProvider reads a currency's icon and count and tells when
// the wallet changed; HudModel asks it for coins; HudController draws the widget once at start and
// updates its label on every change.
//
// The provider follows both the tracked wallet updates (victory rewards) and the base profile model's
// wallet event (shop spends, quest rewards), so the counter never shows a stale balance. Its
// subscriptions end with it.
//
// Ownership: the provider is transient (one per user); HudModel and HudController are single in the
// scene that shows the HUD; HudView is found in that scene's hierarchy. The module builds the HUD there
// (BuildHud) unless the scene already holds a HudView. Main thread only.

#include <fw/analytics/game_analytics.h>
#include <fw/profile/user_profile_model.h>

#include <engine/core/component.h>
#include <engine/core/object.h>
#include <engine/di/container.h>
#include <engine/di/installer.h>
#include <engine/di/module.h>
#include <engine/di/roles.h>
#include <engine/json/asset_reader.h>
#include <engine/math.h>
#include <engine/signal.h>
#include <engine/ui/graphic.h>

#include <string>
#include <string_view>
#include <vector>

namespace fw::hud {

inline constexpr const char* kSpriteAtlasesAsset = "framework/SpriteAtlasesContainer";

// The sprites the atlases hold, by name ("coins_icon", ...). GetSprite gives the name when it is held,
// otherwise an empty name (a plain rectangle), so a missing icon never names a sprite nothing draws.
class SpriteAtlasesContainer {
  public:
    static constexpr std::string_view kTypeName = "Core.SpriteAtlasesContainer";
    std::vector<std::string> sprites;

    template <class V>
    void Fields(V& v) {
        v("sprites", sprites);
    }
    std::string GetSprite(std::string_view name) const;
};

struct ResourceWidgetData {
    std::string Icon;
    double Count = 0.0;
};

class ResourceWidgetDataProvider {
  public:
    using Inject = engine::di::Ctor<const SpriteAtlasesContainer&, analytics::TrackedUserProfileModel&,
                                    profile::BaseUserProfileModel*>;
    ResourceWidgetDataProvider(const SpriteAtlasesContainer& spriteAtlasesContainer,
                               analytics::TrackedUserProfileModel& userProfileModel,
                               profile::BaseUserProfileModel* baseProfileModel);

    // Remembers `resource`; the icon is "<lower-case resource>_icon".
    ResourceWidgetData GetWidgetData(std::string_view resource);
    // The count of the resource asked for last, after each wallet change.
    engine::Sink<double> UpdateResource() const { return updateResource_; }

  private:
    void Raise();

    const SpriteAtlasesContainer* spriteAtlasesContainer_;
    analytics::TrackedUserProfileModel* userProfileModel_;
    std::string currentResource_;
    engine::Signal<double> updateResource_;
    engine::ScopedConnection tracked_;
    engine::ScopedConnection base_;
};

class ResourceWidgetView final : public engine::Component {
  public:
    engine::WeakRef<engine::ui::Text> label;
    engine::WeakRef<engine::ui::Image> icon;

    void Draw(const ResourceWidgetData& data);
    void UpdateView(double count);
};

class HudModel {
  public:
    static constexpr std::string_view CURRENCY = "coins";

    using Inject = engine::di::Ctor<ResourceWidgetDataProvider&>;
    explicit HudModel(ResourceWidgetDataProvider& resourceWidgetDataProvider);

    ResourceWidgetData GetWidgetData() { return _resourceWidgetDataProvider->GetWidgetData(CURRENCY); }
    engine::Sink<double> UpdateResource() const { return updateResource_; }

  private:
    ResourceWidgetDataProvider* _resourceWidgetDataProvider;
    engine::Signal<double> updateResource_;
    engine::ScopedConnection connection_;
};

class HudView final : public engine::Component {
  public:
    engine::WeakRef<ResourceWidgetView> resourceWidgetView;

    void DrawResourceWidget(const ResourceWidgetData& data);
    void UpdateResourceWidgetValue(double count);
};

class HudController final : public engine::di::IInitializable, public engine::di::IDisposable {
  public:
    using Inject = engine::di::Ctor<HudView&, HudModel&>;
    HudController(HudView& hudView, HudModel& hudModel) : _hudView(&hudView), _hudModel(&hudModel) {}

    void Initialize() override;
    void Dispose() override { connection_.Disconnect(); }

  private:
    HudView* _hudView;
    HudModel* _hudModel;
    engine::ScopedConnection connection_;
};

// A resource widget built in code, filling `anchorMin`..`anchorMax` of `parent`: a dark rounded pill
// (the object `name`, which takes no touch) with the icon square at its left and the count in white
// beside it. Its icon and count come with the first Draw.
ResourceWidgetView& BuildResourceWidget(engine::Transform& parent, std::string name,
                                        engine::Vector2 anchorMin, engine::Vector2 anchorMax);

// The HUD in `scene`: the object "HudCanvas" with its own canvas (reference 1080x1920, sorting order
// kHudSortingOrder: over the run's screens, its end windows and the shop, under the quest windows and the
// consent dialog) holding the HudView and its coin counter "CoinsWidget" at the top of the screen, left
// of centre (the corners stay free for a menu button and the privacy button). A host that wants the
// counter elsewhere moves `resourceWidgetView`'s transform under its own parent.
inline constexpr int kHudSortingOrder = 70;
inline constexpr engine::Vector2 kCoinsAnchorMin{0.22f, 0.955f};
inline constexpr engine::Vector2 kCoinsAnchorMax{0.41f, 0.99f};
HudView& BuildHud(engine::Scene& scene);

// Scene bindings of the HUD: HudView from the hierarchy, HudModel single, HudController with its roles.
class HudInstaller final : public engine::di::Installer {
  public:
    void InstallBindings(engine::di::Container& c) override;
};

// The "hud" module: the atlases asset and the provider (transient) in the project container; in the
// scene named `hudScene` the HUD itself (BuildHud, unless the scene holds a HudView already) and its
// scene bindings.
engine::di::Module MakeModule(std::string hudScene = "Game");

}  // namespace fw::hud
