#pragma once
// The gallery's scenes, each a playground for one tool:
//   movement  a character steered by drag, hold and release with the eight-direction model, on real
//             physics, in an arena with walls and pillars it collides with
//   paths     a Bezier path drawn with objects along it and a walker moving through it; its anchors and
//             controls follow the pointer when dragged
//   eyes      a pair of eyes following the pointer inside their cone, wandering (with fades) once the
//             pointer has been still or away for a moment
// A scene's controller component reads the engine's Input (the mouse is touch 0), so the window, a
// touch screen and scripted input drive it the same way.
//
// Ownership: the scene objects own the controllers; a controller borrows the Player (its Input, Time
// and screen), the physics world and the settings, which the program keeps for the whole run.

#include <fw/input/movement.h>
#include <fw/input/player_input.h>
#include <fw/techart/bezier.h>
#include <fw/techart/eyes.h>

#include <engine/core/player.h>
#include <engine/core/scene.h>
#include <engine/math.h>
#include <engine/physics/physics_world.h>
#include <engine/render/camera.h>
#include <engine/render/material.h>
#include <engine/render/mesh.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gallery {

struct GallerySettings {
    fw::input::PlayerInputSettings input;
    fw::input::MovementSettings movement;
    fw::techart::EyesMovementSettings eyes;
};

// The scene names, in --help order.
const std::vector<std::string>& SceneNames();
// Registers the scene `name` on the player; false for an unknown name.
bool RegisterScene(const std::string& name, engine::Player& player, engine::physics::PhysicsWorld& physics,
                   const GallerySettings& settings, std::uint32_t seed);

// Half the arena's inner width: walls stand just outside it.
inline constexpr float kArenaHalf = 8.0f;

class MovementController final : public engine::Component {
  public:
    MovementController(engine::Player& player, engine::physics::Rigidbody& body,
                       const GallerySettings& settings);

    // A digest of the body's position after every frame (same input, same digest), the farthest the body
    // got from the centre on each axis, and where it is.
    std::uint64_t TraceDigest() const { return digest_; }
    engine::Vector3 Farthest() const { return farthest_; }
    engine::Vector3 BodyPosition() const;
    std::uint64_t Frames() const { return frames_; }
    const fw::input::EightMovementModel& Model() const { return model_; }

  protected:
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDisable() override { model_.Stop(); }

  private:
    engine::Player* player_;
    engine::physics::Rigidbody* body_;
    fw::input::TouchPushPlayerInput input_;
    fw::input::EightMovementModel model_;
    std::uint64_t digest_ = 1469598103934665603ull;
    engine::Vector3 farthest_{};
    std::uint64_t frames_ = 0;
};

class PathsController final : public engine::Component {
  public:
    PathsController(engine::Player& player, fw::techart::BezierData& path, engine::Camera& camera);

    // Screen position of a path point (for scripted drags).
    engine::Vector2 ScreenPointOf(std::size_t index) const;
    std::size_t PointCount() const { return path_->Points().size(); }
    int Drags() const { return drags_; }
    engine::Vector3 WalkerPosition() const;

  protected:
    void Start() override;
    void Update() override;

  private:
    void Rebuild();
    engine::GameObject& Marker(std::vector<engine::GameObject*>& pool, std::size_t index, const char* name,
                               const std::shared_ptr<engine::Mesh>& mesh,
                               const std::shared_ptr<engine::Material>& material);
    bool GroundPoint(engine::Vector2 screen, engine::Vector3& world) const;

    engine::Player* player_;
    fw::techart::BezierData* path_;
    engine::Camera* camera_;
    engine::ScopedConnection changed_;
    bool dirty_ = true;
    int dragged_ = -1;
    int drags_ = 0;
    engine::Vector3 grabOffset_{};
    // What is drawn, reused between rebuilds.
    std::vector<engine::GameObject*> rail_, posts_, anchors_, controls_, handles_;
    engine::GameObject* walker_ = nullptr;
    std::vector<engine::Vector3> walkPositions_;
    std::vector<engine::Quaternion> walkRotations_;
    std::vector<float> walkLengths_;  // arc length up to each sample
    float walked_ = 0.0f;
    std::shared_ptr<engine::Mesh> cube_, sphere_;
    std::shared_ptr<engine::Material> railLook_, postLook_, anchorLook_, controlLook_, handleLook_;
};

class EyesController final : public engine::Component {
  public:
    // Seconds without pointer movement before the eyes start wandering.
    static constexpr float kIdleAfter = 1.0f;

    EyesController(engine::Player& player, engine::Camera& camera, fw::techart::EyesHandler& handler,
                   fw::techart::EyesStraightMovement& follow, fw::techart::EyesRandomMovement& wander,
                   engine::Transform& marker);

    bool Following() const { return state_ == State::Following; }
    bool Wandering() const { return state_ == State::Wandering; }
    int Switches() const { return switches_; }

  protected:
    void Start() override;
    void Update() override;

  private:
    enum class State : std::uint8_t { Following, ToWander, Wandering, ToFollow };
    bool PointerTarget(engine::Vector3& target) const;

    engine::Player* player_;
    engine::Camera* camera_;
    fw::techart::EyesHandler* handler_;
    fw::techart::EyesStraightMovement* follow_;
    fw::techart::EyesRandomMovement* wander_;
    engine::Transform* marker_;
    State state_ = State::Wandering;
    engine::Vector2 lastPointer_{-1.0f, -1.0f};
    double lastPointerMove_ = -1000.0;
    engine::Vector3 lastTarget_{};
    int switches_ = 0;
};

}  // namespace gallery
