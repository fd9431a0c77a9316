#pragma once
// RenderWorld: one world's rendering registries: its enabled cameras, lights and renderers and its
// render and quality settings. What a backend draws for a SceneManager is exactly this, so two worlds in
// one process never draw or light each other's objects.
//
// Ownership: kept in the SceneManager's WorldState (RenderWorld::Of), which outlives every object of the
// world. Cameras, lights and renderers add themselves while enabled on an active object and remove
// themselves when disabled or destroyed; the lists hold raw pointers that are never stale. Reading them
// never allocates. Main thread only.

#include <engine/core/scene.h>
#include <engine/render/render_settings.h>

#include <vector>

namespace engine {

class Camera;
class Light;
class Renderer;

class RenderWorld {
  public:
    // The world's registries, made on first use.
    static RenderWorld& Of(SceneManager& scenes) { return scenes.World().Get<RenderWorld>(); }

    explicit RenderWorld(SceneManager& scenes);
    RenderWorld(const RenderWorld&) = delete;
    RenderWorld& operator=(const RenderWorld&) = delete;

    SceneManager& Scenes() const { return *scenes_; }

    // Enabled cameras on active objects, by depth (lower draws first), equal depths in enable order.
    const std::vector<Camera*>& Cameras();
    // The first of Cameras() tagged "MainCamera", or null.
    Camera* MainCamera();
    // Enabled lights on active objects, in enable order.
    const std::vector<Light*>& Lights() const { return lights_; }
    // Enabled renderers on active objects, in enable order.
    const std::vector<Renderer*>& Renderers() const { return renderers_; }

    RenderSettings& Settings() { return settings_; }
    QualitySettings& Quality() { return quality_; }

  private:
    friend class Camera;
    friend class Light;
    friend class Renderer;

    void Add(Camera& camera);
    void Remove(Camera& camera);
    void Add(Light& light);
    void Remove(Light& light);
    void Add(Renderer& renderer);
    void Remove(Renderer& renderer);

    SceneManager* scenes_;
    std::vector<Camera*> cameras_;
    std::vector<Light*> lights_;
    std::vector<Renderer*> renderers_;
    RenderSettings settings_;
    QualitySettings quality_;
};

}  // namespace engine
