/*
 * Declares which objects each container creates and how long they live. The project installers run
 * in order: engine services first, then the save system, then the application services that rely
 * on both. The scene installers add what one scene needs and take shared services such as
 * SceneLoader from the project container.
 */
#include <fw/app/installers.h>

#include <fw/app/app_controller.h>
#include <fw/app/broadcasters.h>
#include <fw/app/device_checks.h>
#include <fw/app/factories.h>
#include <fw/app/loading_bar_widget.h>
#include <fw/app/resources.h>
#include <fw/app/root_vfx.h>
#include <fw/app/scene_initers.h>
#include <fw/app/scene_loader.h>
#include <fw/data/data_container.h>

#include <engine/di/container.h>
#include <engine/di/roles.h>
#include <engine/di/scene_context.h>
#include <engine/services/prefs.h>

#include <memory>

namespace fw::app {

using engine::di::Container;

void EngineServicesInstaller::InstallBindings(Container& c) {
    c.BindInstance(*player_);
    c.BindInstance(player_->Scenes());
    c.BindInstance(player_->App());
    c.BindInstance(player_->GetTime());
    c.BindInstance(player_->App().GetPrefs());
    c.BindInstance(*tweens_);
    c.BindInstance(*resources_);
    c.BindInstance(*assets_);
}

void SaveSystemInstaller::InstallBindings(Container& c) {
    // The method runs when the container is first needed, and only then asks the application for
    // its data path.
    c.Bind<data::DataContainer>().AsSingle().FromMethod([](Container& container) {
        return std::make_shared<data::DataContainer>(
            container.Resolve<engine::Application>().PersistentDataPath());
    });
}

void ProjectServicesInstaller::InstallBindings(Container& c) {
    c.Bind<SceneLoader>().AsSingle();
    // Resolved during installation, so Resources must already be bound and the template
    // registered, or this throws.
    const engine::Recipe& broadcaster = c.Resolve<Resources>().Template(kMonoEventsBroadcasterResource);
    c.Bind<MonoEventsBroadcaster>().AsSingle().NonLazy().From(engine::di::ComponentInNewPrefab(broadcaster));
    // Both roles and the class itself share one AppController, so the instance that connects to
    // focus events is the one disposed. NonLazy creates it although nothing asks for it.
    c.Bind<engine::di::IInitializable, engine::di::IDisposable>()
        .To<AppController>()
        .AndSelf()
        .AsSingle()
        .NonLazy();
    c.Bind<engine::di::IInitializable>().To<QualityController>().AsSingle().NonLazy();
    c.Bind<IPrefabFactory, IResourceObjectFactory>().To<ObjectsFactory>().AsSingle();
}

void SplashSceneInstaller::InstallBindings(Container& c) {
    c.Bind<engine::di::IInitializable>().To<SplashSceneIniter>().AsSingle().NonLazy();
}

void LoadingSceneInstaller::InstallBindings(Container& c) {
    // Uses the widget already in the scene instead of creating one.
    c.Bind<LoadingBarWidget>().AsSingle().From(engine::di::ComponentInHierarchy());
    c.Bind<engine::di::IInitializable, engine::di::IDisposable>()
        .To<LoadingSceneIniter>()
        .AsSingle()
        .NonLazy();
}

void CommonInstaller::InstallBindings(Container& c) {
    // Lazy, so the GameController object appears only once something resolves it.
    c.Bind<GameController>().AsSingle().Lazy().From(
        engine::di::NewComponentOnNewGameObject("GameController"));
}

void RootVfxInstaller::InstallBindings(Container& c) {
    c.Bind<RootVfxView>().AsSingle().From(engine::di::ComponentInHierarchy());
    c.Bind<RootVfxController>().AsSingle();
}

}  // namespace fw::app
