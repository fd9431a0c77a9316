#pragma once
// The gallery's rendering scenes:
//   shading   fog, colour grading, grayscale and the vignette, each switched with a key (F, L, G, V)
//   geometry  generated planes and a flame ring; a polygon triangulated as its points are dragged (red
//             when it cannot be cut) and a convex hull of points that can be dragged
//   batching  2,000 scenery objects, batched into patches and back with B (draw calls on the debug line)
// Their controllers read keys from the engine's Input, so a window and scripted input (ScriptedKeys) drive
// them alike.
//
// Ownership: the scene objects own the controllers; a controller borrows the Player for the whole run.

#include <fw/geometry/batching.h>
#include <fw/geometry/tools.h>
#include <fw/shading/shader_settings.h>

#include <engine/core/player.h>
#include <engine/core/scene.h>
#include <engine/ui/graphic.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gallery {

// True for the scenes this file builds.
bool IsTechartScene(const std::string& name);
// Registers a scene of this file; false for another name.
bool RegisterTechartScene(const std::string& name, engine::Player& player);
// One line about the scene's state, for --autoplay runs; nothing for another scene.
void ReportTechart(engine::Player& player, const std::string& name, std::int64_t frames);

class ShadingController final : public engine::Component {
  public:
    ShadingController(engine::Player& player, fw::shading::LightSettings& light,
                      fw::shading::VignetteRenderer& vignette, engine::ui::Text& status);

    bool Fog() const { return fog_; }
    bool Lut() const { return lut_; }
    bool Grayscale() const { return grayscale_; }
    bool Vignette() const { return vignette_; }
    float GrayscaleProgress() const { return progress_; }
    int Switches() const { return switches_; }
    // Every setting at once, grayscale at full progress when on (for benchmarks and tests).
    void Set(bool fog, bool lut, bool grayscale, bool vignette);

  protected:
    void Start() override;
    void Update() override;

  private:
    void Publish();

    engine::Player* player_;
    fw::shading::LightSettings* light_;
    fw::shading::VignetteRenderer* vignetteRenderer_;
    engine::ui::Text* status_;
    std::shared_ptr<engine::Texture> lutTexture_;
    bool fog_ = true, lut_ = false, grayscale_ = false, vignette_ = true;
    float progress_ = 0.0f;  // eases towards 1 while grayscale is on
    int switches_ = 0;
};

class GeometryController final : public engine::Component {
  public:
    GeometryController(engine::Player& player, engine::Camera& camera, engine::ui::Text& status,
                       std::vector<engine::Transform*> polygon, std::vector<engine::Transform*> hullPoints,
                       engine::MeshFilter& fill, engine::MeshRenderer& fillRenderer,
                       engine::MeshFilter& hull);

    // Screen position of a draggable point: the polygon's first, then the hull's (for scripted drags).
    engine::Vector2 ScreenPointOf(std::size_t index) const;
    std::size_t PointCount() const { return points_.size(); }
    std::size_t PolygonPointCount() const { return polygon_.size(); }
    // Rebuilds whose polygon could not be cut.
    int Uncut() const { return uncut_; }
    bool PolygonCut() const { return cut_; }
    int Rebuilds() const { return rebuilds_; }
    int Drags() const { return drags_; }
    std::size_t HullFaces() const { return hullFaces_; }

  protected:
    void Start() override { Rebuild(); }
    void Update() override;

  private:
    void Rebuild();

    engine::Player* player_;
    engine::Camera* camera_;
    engine::ui::Text* status_;
    std::vector<engine::Transform*> polygon_, hullPoints_, points_;
    engine::MeshFilter* fill_;
    engine::MeshRenderer* fillRenderer_;
    engine::MeshFilter* hull_;
    std::shared_ptr<engine::Material> okLook_, badLook_, pointLook_, badPointLook_;
    int dragged_ = -1;
    bool cut_ = true;
    int rebuilds_ = 0;
    int uncut_ = 0;
    int drags_ = 0;
    std::size_t hullFaces_ = 0;
};

class BatchingController final : public engine::Component {
  public:
    BatchingController(engine::Player& player, fw::geometry::AreaBatcher& batcher, engine::ui::Text& status);

    bool Batched() const { return batcher_->Batched(); }
    // Mesh renderers that draw this frame (each is at least one draw call).
    int DrawnRenderers() const;
    int Switches() const { return switches_; }

  protected:
    void Update() override;

  private:
    void Show();

    engine::Player* player_;
    fw::geometry::AreaBatcher* batcher_;
    engine::ui::Text* status_;
    int switches_ = 0;
};

// Presses the scene's keys in turn, one every `every` frames, through the Player's scripted input; in the
// geometry scene, drags each draggable point in turn instead.
class ScriptedKeys {
  public:
    ScriptedKeys(engine::Player& player, const std::string& scene, int every = 90);
    void Step();
    int Presses() const { return presses_; }

  private:
    engine::InputQueue* queue_;
    std::string keys_;
    int every_;
    int frame_ = 0;
    int presses_ = 0;
    char held_ = 0;
    engine::Player* player_;
    bool drags_ = false;
    engine::Vector2 at_{};
    engine::Vector2 target_{};
    int dragLeft_ = 0;
};

}  // namespace gallery
