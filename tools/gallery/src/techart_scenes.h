#pragma once
// The gallery's rendering scenes:
//   shading   fog, colour grading, grayscale and the vignette, each switched with a key (F, L, G, V)
//   batching  2,000 scenery objects, batched into patches and back with B (draw calls on the debug line)
// Their controllers read keys from the engine's Input, so a window and scripted input (ScriptedKeys) drive
// them alike.
//
// Ownership: the scene objects own the controllers; a controller borrows the Player for the whole run.

#include <fw/geometry/batching.h>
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

// Presses the scene's keys in turn, one every `every` frames, through the Player's scripted input.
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
};

}  // namespace gallery
