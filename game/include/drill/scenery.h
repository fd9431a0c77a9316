#pragma once
// The world around the rig: ground segments recycled ahead of it (an endless shaft), the scrolling
// earth cylinder, traffic on the surface, and two walkers that move objects along a Bezier spline.
//
// Ownership: every class here is a component owned by its GameObject. References to other scene
// objects (segments, the rig, road ends, the leader of a walker) are borrowed WeakRefs: a destroyed
// target reads as absent and the component skips its work. Car templates are recipes copied into the
// launcher.

#include <engine/core/component.h>
#include <engine/core/object.h>
#include <engine/core/scene.h>
#include <engine/math.h>
#include <engine/services/random.h>
#include <engine/signal.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {
class Material;
}

namespace drill {

// Seconds of the current frame of the component's world (the fixed step during FixedUpdate).
float FrameDeltaTime(const engine::Component& self);

struct LevelHolderConfig {
    // World units added to a segment's Z when it is moved ahead of the rig (negative: the rig descends).
    float OffsetZ = -40.0f;
};

// One ground segment.
class LevelPart : public engine::Component {
  public:
    LevelPart() { SetReceivesFrameCalls(false); }

    // Records the current world position.
    void Init();
    // Back to the recorded position.
    void Reset();
    // Keeps X and Y, sets the world Z.
    void SetOffest(float offsetZ);
    engine::Vector3 StartPosition() const { return startPos_; }

  private:
    engine::Vector3 startPos_{};
};

// Recycles the segments: once the rig is below the next segment, the one left behind moves ahead.
class LevelHolder : public engine::Component {
  public:
    // Editor references.
    void SetLevelParts(std::vector<LevelPart*> parts);
    void SetDrill(engine::Transform* drill) { drill_ = drill; }
    std::size_t PartCount() const { return levelParts_.size(); }
    LevelPart* PartAt(std::size_t index) const { return levelParts_[index].Get(); }

    void Init(const LevelHolderConfig& config);
    void Reset();
    // At most one segment moves per call.
    void SpawnNextLevelPart();

    std::int32_t LevelPartCounter() const { return levelPartCounter_; }
    const LevelHolderConfig& Config() const { return config_; }

  protected:
    void Update() override { SpawnNextLevelPart(); }

  private:
    std::vector<engine::WeakRef<LevelPart>> levelParts_;
    engine::WeakRef<engine::Transform> drill_;
    LevelHolderConfig config_;
    std::int32_t levelPartCounter_ = 1;
};

// Scrolls the main texture of its renderer's material along X with the rig's speed.
class EarthCylinderAnimation : public engine::Component {
  public:
    void SetSpeed(float speed) { speed_ = speed; }
    float Speed() const { return speed_; }
    engine::Vector2 Offset() const { return {currX_, currY_}; }
    // Tints the strata by how deep the run is (0 at the top, 1 at the run's end): sandy near the
    // surface, red clay half-way, cold slate at the bottom, so the depth shows on the face being cut.
    void SetDepth(float covered);
    static engine::Color StrataTint(float covered);
    // A level's ground: a colour the depth tint is multiplied by (white: the kit's own earth).
    void SetLook(engine::Color tint) { look_ = tint; }

  protected:
    void Awake() override;
    void Start() override;
    void FixedUpdate() override;

  private:
    float speed_ = 0.0f;
    float currX_ = 0.0f;
    float currY_ = 0.0f;
    engine::Color look_ = engine::Color::White();
    std::shared_ptr<engine::Material> material_;
};

class CarLouncher;

// A car crossing the surface toward its finish, ended when it gets there: a car its launcher keeps goes
// back to the launcher's garage (hidden, for the next launch, so traffic allocates nothing once warm);
// any other car is destroyed.
class Car : public engine::Component {
  public:
    // Units per second along its own forward axis.
    float speed = 20.0f;

    // direct is +1 or -1; a car going the other way is mirrored along Z (from its template's scale).
    void Init(engine::Transform& finish, int direct);
    bool IsInited() const { return isInited_; }
    int Direction() const { return direction_; }

  protected:
    void Update() override;

  private:
    friend class CarLouncher;
    void Finish();

    engine::WeakRef<engine::Transform> finishPos_;
    bool isInited_ = false;
    std::int32_t direction_ = 1;
    bool hasBaseScale_ = false;
    engine::Vector3 baseScale_{1, 1, 1};
    engine::WeakRef<CarLouncher> louncher_;
    std::size_t template_ = 0;
};

// Launches a copy of a random car template from a random road end every few seconds.
class CarLouncher : public engine::Component {
  public:
    // Editor settings.
    void SetRoad(engine::Transform* left, engine::Transform* right) {
        left_ = left;
        right_ = right;
    }
    // Two templates; each builds an object carrying a Car.
    void SetCars(std::vector<engine::Recipe> cars);
    void SetCreateTimes(float minSeconds, float maxSeconds) {
        minTimeCreate_ = minSeconds;
        maxTimeCreate_ = maxSeconds;
    }
    void SetSeed(std::uint32_t seed) { random_.Seed(seed); }
    // Stored; launching does not read it (the switch exists for a designer who wants to wire it).
    void Activate(bool active) { active_ = active; }
    bool IsActivated() const { return active_; }

    // Builds, for every template, as many cars as the road can hold at once (travel time over the
    // shortest launch interval, plus one) and parks them hidden, so that no launch during a run builds
    // one (a build allocates). Call from the scene's build, once the road, create times and cars are set.
    void StockGarage();

    // One launch, as the per-frame check does it when the time has come.
    void Create();
    float LastCreation() const { return lastCreation_; }
    std::uint64_t Launched() const { return launched_; }
    // Cars built so far (launches reuse the ones that reached their finish).
    std::uint64_t Built() const { return built_; }

  protected:
    void Update() override;

  private:
    engine::WeakRef<engine::Transform> left_;
    engine::WeakRef<engine::Transform> right_;
    std::vector<engine::Recipe> cars_;
    float minTimeCreate_ = 2.0f;
    float maxTimeCreate_ = 5.0f;
    float lastCreation_ = 0.0f;
    bool active_ = true;
    bool reportedBadSetup_ = false;
    std::uint64_t launched_ = 0;
    std::uint64_t built_ = 0;
    engine::Random random_{0};
    // Finished cars per template, hidden until launched again.
    std::vector<std::vector<engine::WeakRef<Car>>> garage_;
    friend class Car;
    void Park(Car& car);
    // A new copy of template `index`, owned by this launcher; null (with an error logged) when the
    // template builds no Car.
    Car* Build(std::size_t index);
};

enum class BezierControlPointMode : std::uint8_t { Free = 0, Aligned = 1, Mirrored = 2 };
enum class SplineWalkerMode : std::uint8_t { Once = 0, Loop = 1, PingPong = 2 };

// Cubic Bezier curves joined end to end; control points live in the object's local space.
class BezierSpline : public engine::Component {
  public:
    BezierSpline() { SetReceivesFrameCalls(false); }

    // 3 x curve count + 1 entries.
    std::vector<engine::Vector3> points;
    std::vector<BezierControlPointMode> modes;
    bool loop = false;

    int CurveCount() const { return points.size() < 4 ? 0 : static_cast<int>((points.size() - 1) / 3); }
    // World position at t in 0..1 over the whole spline. Without a full curve: the first point (or the
    // object's position when there are no points).
    engine::Vector3 GetPoint(float t) const;
};

class Line : public engine::Component {
  public:
    Line() { SetReceivesFrameCalls(false); }
    engine::Vector3 p0{};
    engine::Vector3 p1{};
};

// Walks an object along a spline, with a slowdown-then-pause and a jump back to the start.
class LightSpineWalker : public engine::Component {
  public:
    engine::WeakRef<BezierSpline> spline;
    float duration = 1.0f;
    bool lookForward = false;
    SplineWalkerMode mode = SplineWalkerMode::Once;
    float progress = 0.0f;
    bool goingForward = true;
    float SpeedMultiplier = 1.0f;

    engine::Sink<> OnBackToStart() const { return backToStart_; }
    engine::Sink<> OnPause() const { return pause_; }
    engine::Sink<> OnUnPause() const { return unPause_; }
    engine::Sink<> OnFinish() const { return finish_; }

    float Progress() const { return progress; }
    bool IsPause() const { return isPause_; }
    bool IsFinish() const { return isFinish_; }
    bool IsSlowingDown() const { return slowdownRunning_; }
    void SetSlowDownDistance(float distance) { slowDownDistance_ = distance; }

    void PauseLight();
    void UnpauseLight();
    void Finish();
    void BackToStart();
    void ProgressStart() { progress = 0.0f; }

  protected:
    void Awake() override;
    void Update() override;
    // Per-frame hook for subclasses, run before the walk.
    virtual void OnFrame() {}

  private:
    void SlowdownStep(float dt);

    engine::Vector2 startPosition_{};
    bool isPause_ = false;
    bool isFinish_ = false;
    float slowDownDistance_ = 0.01f;
    bool slowdownRunning_ = false;
    float slowdownTarget_ = 0.0f;
    engine::Signal<> backToStart_;
    engine::Signal<> pause_;
    engine::Signal<> unPause_;
    engine::Signal<> finish_;
};

// Follows a leader along a spline while the leader is close, and stops at marker objects.
class CustomSpineWalker : public engine::Component {
  public:
    static constexpr float kDefaultDuration = 20.0f;

    engine::WeakRef<engine::Transform> walker;  // the leader
    engine::WeakRef<BezierSpline> spline;
    bool goingForward = true;
    std::vector<engine::WeakRef<engine::Transform>> pausePositions;
    float DURATION = kDefaultDuration;
    float progress = 0.0f;
    int nextPause = 0;

    // Shared by every custom walker of the process: once one reaches a marker, all stop advancing.
    static bool Pause();
    static void SetPause(bool pause);

    void ToProgressPosition(float value);
    void SetNewNum(const engine::Transform& point);
    void RotateSpine(const engine::Transform& target);

  protected:
    void Awake() override;
    void Update() override;
};

}  // namespace drill
