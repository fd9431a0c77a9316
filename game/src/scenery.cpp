/*
 * Drives the moving surroundings of a run: level parts recycled ahead of a drill, a scrolling and
 * tinted material, pooled cars crossing between two road ends, and objects following a Bezier
 * path. Frame times come from the player through FrameDeltaTime. LevelHolder leapfrogs its parts
 * by a running counter. CarLouncher builds or reuses cars, and a Car that reaches its finish hands
 * itself back for reuse. Both walkers turn a progress value into a position through
 * BezierSpline::GetPoint; CustomSpineWalker advances only near its leader, and its instances share
 * one pause flag.
 */
#include <drill/scenery.h>

#include <engine/core/player.h>
#include <engine/log.h>
#include <engine/render/material.h>
#include <engine/render/renderer.h>

#include <algorithm>
#include <cmath>

namespace drill {

using engine::Quaternion;
using engine::Vector3;

float FrameDeltaTime(const engine::Component& self) {
    return self.GetPlayer().GetTime().DeltaTime();
}

// ---- LevelPart / LevelHolder ------------------------------------------------------------------------

void LevelPart::Init() {
    startPos_ = transform().Position();
}

// Returns to the position Init recorded, so Init must have run before the first Reset.
void LevelPart::Reset() {
    transform().SetPosition(startPos_);
}

// Replaces z outright and keeps x and y: the argument is an absolute coordinate, not an amount to
// add.
void LevelPart::SetOffest(float offsetZ) {
    Vector3 p = transform().Position();
    p.z = offsetZ;
    transform().SetPosition(p);
}

void LevelHolder::SetLevelParts(std::vector<LevelPart*> parts) {
    levelParts_.clear();
    for (LevelPart* part : parts) {
        levelParts_.emplace_back(part);
    }
}

void LevelHolder::Init(const LevelHolderConfig& config) {
    config_ = config;
    // Starting at 1 makes part 0 the one behind and part 1 the next, so the list order must match
    // the order in which the drill meets the parts.
    levelPartCounter_ = 1;
    if (levelParts_.empty()) {
        engine::log::Error("LevelHolder '" + gameObject().Name() + "': no level parts to recycle");
    }
    for (auto& part : levelParts_) {
        if (LevelPart* p = part.Get()) {
            p->Init();
        }
    }
}

void LevelHolder::Reset() {
    levelPartCounter_ = 1;
    for (auto& part : levelParts_) {
        if (LevelPart* p = part.Get()) {
            p->Reset();
        }
    }
}

// Moves at most one part per call, once the drill's z drops below the next part's. With two parts
// at z 0 and -100 and OffsetZ -100, a drill at -101 sends part 0 to -200; the counter becomes 2,
// so part 0 is now next and part 1 behind.
void LevelHolder::SpawnNextLevelPart() {
    const auto n = static_cast<std::int32_t>(levelParts_.size());
    engine::Transform* drill = drill_.Get();
    if (n == 0 || drill == nullptr) {
        return;
    }
    LevelPart* next = levelParts_[static_cast<std::size_t>(levelPartCounter_ % n)].Get();
    // Adding n before the second modulo keeps the index non-negative even if the counter minus one
    // were negative.
    LevelPart* behind = levelParts_[static_cast<std::size_t>(((levelPartCounter_ - 1) % n + n) % n)].Get();
    if (next == nullptr || behind == nullptr) {
        return;
    }
    const float nextZ = next->transform().Position().z;
    if (!(drill->Position().z < nextZ)) {
        return;
    }
    behind->SetOffest(nextZ + config_.OffsetZ);
    ++levelPartCounter_;
}

// ---- EarthCylinderAnimation ---------------------------------------------------------------------------

void EarthCylinderAnimation::Awake() {
    // The renderer's own copy of the material is made here, while the scene is built, rather than in
    // the first frame of the run; Start then finds it made.
    if (auto* renderer = GetComponent<engine::Renderer>()) {
        (void)renderer->GetMaterial();
    }
}

void EarthCylinderAnimation::Start() {
    auto* renderer = GetComponent<engine::Renderer>();
    if (renderer == nullptr) {
        engine::log::Error("EarthCylinderAnimation '" + gameObject().Name() + "': no renderer to scroll");
        return;
    }
    material_ = renderer->GetMaterial();
    if (material_ != nullptr) {
        // Scrolling continues from the offset the material already has, so the first step causes
        // no jump.
        const engine::Vector2 offset = material_->MainTextureOffset();
        currX_ = offset.x;
        currY_ = offset.y;
    }
}

void EarthCylinderAnimation::FixedUpdate() {
    currX_ -= FrameDeltaTime(*this) * speed_;
    if (material_ != nullptr) {
        material_->SetMainTextureOffset({currX_, currY_});
    }
}

// Spreads 0..1 over three equal spans between four colours. For 0.5, t is 1.5 and i is 1, giving
// the midpoint of the second and third stops: 0.965, 0.77, 0.66.
engine::Color EarthCylinderAnimation::StrataTint(float covered) {
    static constexpr engine::Color kStops[] = {{1.0f, 1.0f, 1.0f, 1.0f},
                                               {1.0f, 0.86f, 0.72f, 1.0f},
                                               {0.93f, 0.68f, 0.6f, 1.0f},
                                               {0.62f, 0.66f, 0.84f, 1.0f}};
    // NaN passes through clamp unchanged and can't be cast to int, so non-finite input takes the
    // first stop instead.
    const float t = std::isfinite(covered) ? std::clamp(covered, 0.0f, 1.0f) * 3.0f : 0.0f;
    // At full cover t is 3; capping i at 2 blends the last pair with weight 1 instead of reading
    // past the array.
    const int i = std::min(static_cast<int>(t), 2);
    return engine::Color::Lerp(kStops[i], kStops[i + 1], t - static_cast<float>(i));
}

void EarthCylinderAnimation::SetDepth(float covered) {
    if (material_ != nullptr) {
        static const int kColor = engine::Shader::PropertyToID("_Color");
        material_->SetColor(kColor, StrataTint(covered) * look_);
    }
}

// ---- Car / CarLouncher --------------------------------------------------------------------------------

void Car::Init(engine::Transform& finish, int direct) {
    finishPos_ = finish;
    direction_ = direct;
    isInited_ = true;
    // The scale is captured on the first Init only, because a reused car may still be mirrored.
    // With a base z of 2, direction -1 gives -2; a later launch with 1 must start from 2 again,
    // not from -2.
    if (!hasBaseScale_) {
        hasBaseScale_ = true;
        baseScale_ = transform().LocalScale();
    }
    Vector3 scale = baseScale_;
    scale.z *= static_cast<float>(direct);
    transform().SetLocalScale(scale);
}

void Car::Finish() {
    // Cleared first so that Update ignores the car until the next Init.
    isInited_ = false;
    if (CarLouncher* louncher = louncher_.Get()) {
        louncher->Park(*this);
    } else {
        Scenes().Destroy(gameObject());
    }
}

void Car::Update() {
    if (!isInited_) {
        return;
    }
    engine::Transform* finish = finishPos_.Get();
    const float step = speed * FrameDeltaTime(*this) * static_cast<float>(direction_);
    transform().Translate(Vector3::Forward() * step, engine::Space::Self);
    if (finish == nullptr) {
        return;
    }
    const float z = transform().Position().z;
    const float finishZ = finish->Position().z;
    // A fast frame can step over the 0.1 window; a car whose motion now points away from its finish
    // has passed it and ends there too, instead of driving on forever.
    const float motionZ = transform().Forward().z * static_cast<float>(direction_);
    // The signs differ once the finish lies behind the motion: with the finish at 10, the car at
    // 10.4 and motionZ 1, the product is -0.4.
    const bool passed = (finishZ - z) * motionZ < 0.0f;
    if (std::fabs(z - finishZ) < 0.1f || passed) {
        Finish();
    }
}

void CarLouncher::SetCars(std::vector<engine::Recipe> cars) {
    cars_ = std::move(cars);
    // garage_[i] holds parked cars built from cars_[i]; the two lists must keep the same size and
    // order.
    garage_.assign(cars_.size(), {});
    for (auto& parked : garage_) {
        parked.reserve(8);  // a few cars per template are on the road at once
    }
}

void CarLouncher::Park(Car& car) {
    car.gameObject().SetActive(false);
    if (car.template_ < garage_.size()) {
        garage_[car.template_].emplace_back(car);
    }
}

// Instantiates one template and links the car to this launcher and its index, which Finish and
// Park need to file it correctly. built_ also counts a copy that is destroyed for having no Car.
Car* CarLouncher::Build(std::size_t index) {
    engine::GameObject& copy = Scenes().Instantiate(cars_[index], GetScene());
    ++built_;
    Car* car = copy.GetComponent<Car>();
    if (car == nullptr) {
        engine::log::Error("CarLouncher '" + gameObject().Name() + "': car template " +
                           std::to_string(index) + " builds no Car");
        Scenes().Destroy(copy);
        return nullptr;
    }
    car->louncher_ = this;
    car->template_ = index;
    return car;
}

// Builds cars ahead of time so that launches can draw on parked ones instead of instantiating
// during play.
void CarLouncher::StockGarage() {
    engine::Transform* left = left_.Get();
    engine::Transform* right = right_.Get();
    if (cars_.size() < 2 || left == nullptr || right == nullptr) {
        return;  // Create reports the setup once launches begin
    }
    constexpr std::size_t kMostPerTemplate = 32;  // a bound for a very slow car or a tiny interval
    const float road = (right->Position() - left->Position()).Magnitude();
    for (std::size_t index = 0; index < cars_.size(); ++index) {
        Car* first = Build(index);
        if (first == nullptr) {
            continue;
        }
        // Every launch may pick this template, so it alone may fill the road.
        const float perLaunch = first->speed * std::max(minTimeCreate_, 1e-3f);
        // Cars launched at the shortest interval are perLaunch apart. A road of 60, speed 10 and
        // interval 2 give 60 / 20 = 3, plus one spare: 4 cars. A speed of zero or less stocks just
        // one.
        const float onRoad = perLaunch > 0.0f ? std::ceil(road / perLaunch) + 1.0f : 1.0f;
        const std::size_t count =
            std::min(kMostPerTemplate, std::max<std::size_t>(1, static_cast<std::size_t>(onRoad)));
        garage_[index].reserve(std::max<std::size_t>(count, 8));
        Park(*first);
        for (std::size_t i = 1; i < count; ++i) {
            if (Car* car = Build(index)) {
                Park(*car);
            }
        }
    }
}

void CarLouncher::Update() {
    // lastCreation_ holds the time at which the next launch falls due, not the time of the
    // previous one.
    if (static_cast<double>(lastCreation_) < GetPlayer().GetTime().TimeSinceStart()) {
        Create();
    }
}

void CarLouncher::Create() {
    const double now = GetPlayer().GetTime().TimeSinceStart();
    engine::Transform* left = left_.Get();
    engine::Transform* right = right_.Get();
    if (cars_.size() < 2 || left == nullptr || right == nullptr) {
        if (!reportedBadSetup_) {
            reportedBadSetup_ = true;
            engine::log::Error("CarLouncher '" + gameObject().Name() +
                               "': needs two car templates and both road ends; no cars are launched");
        }
        // Pushing the due time back keeps a bad setup from being checked again on each frame, and
        // a later check can still succeed.
        lastCreation_ = static_cast<float>(now) + maxTimeCreate_;
        return;
    }
    const int carIndex = random_.Range(0, 2);
    const int side = random_.Range(0, 2);
    const float delay = random_.Range(minTimeCreate_, maxTimeCreate_);

    engine::Transform& start = side == 0 ? *left : *right;
    engine::Transform& finish = side == 0 ? *right : *left;
    const int direction = side == 0 ? 1 : -1;

    const auto index = static_cast<std::size_t>(carIndex);
    Car* car = nullptr;
    // Takes parked cars from the back and discards handles whose car no longer exists. If none is
    // left, car stays null and a new one is built.
    while (car == nullptr && index < garage_.size() && !garage_[index].empty()) {
        car = garage_[index].back().Get();
        garage_[index].pop_back();
    }
    if (car != nullptr) {
        car->gameObject().SetActive(true);
    } else {
        car = Build(index);
    }
    if (car != nullptr) {
        // The rotation is the same for both sides; Init's direction sign reverses the motion and
        // mirrors the model.
        car->transform().SetPositionAndRotation(start.Position(), Quaternion::Identity());
        car->Init(finish, direction);
    }
    ++launched_;
    lastCreation_ = static_cast<float>(now) + delay;
}

// ---- BezierSpline -------------------------------------------------------------------------------------

Vector3 BezierSpline::GetPoint(float t) const {
    // One cubic curve needs four control points; with fewer, the first point stands in for the
    // whole path, or the object's own position if there are none.
    if (points.size() < 4) {
        return points.empty() ? transform().Position() : transform().TransformPoint(points.front());
    }
    const int curves = CurveCount();
    std::size_t first = 0;
    float u = 1.0f;
    if (t >= 1.0f) {
        // The end is handled apart because t * curves would select a curve past the last one. With
        // 7 points, first is 3 and u stays 1, which yields the final point.
        first = points.size() - 4;
    } else {
        // The whole part selects the curve and the fraction the place on it. With two curves, t
        // 0.75 becomes 1.5: control points 3 to 6 at u 0.5. Adjacent curves share an end point,
        // hence the stride of 3.
        t = engine::mathf::Clamp01(t) * static_cast<float>(curves);
        const int i = static_cast<int>(t);
        u = t - static_cast<float>(i);
        first = static_cast<std::size_t>(i) * 3;
    }
    u = engine::mathf::Clamp01(u);
    const float v = 1.0f - u;
    const Vector3 p = points[first] * (v * v * v) + points[first + 1] * (3.0f * v * v * u) +
                      points[first + 2] * (3.0f * v * u * u) + points[first + 3] * (u * u * u);
    return transform().TransformPoint(p);
}

// ---- LightSpineWalker ---------------------------------------------------------------------------------

void LightSpineWalker::Awake() {
    const Vector3 p = transform().Position();
    startPosition_ = {p.x, p.y};
}

void LightSpineWalker::Update() {
    OnFrame();
    const float dt = FrameDeltaTime(*this);
    BezierSpline* path = spline.Get();
    if (!isPause_ && path != nullptr && duration > 0.0f) {
        const float step = dt / duration;
        // Overshoot is carried over rather than dropped: from 1.05, Loop continues at 0.05 and
        // PingPong turns back at 0.95. On the way back, -0.03 becomes 0.03 going forward.
        if (goingForward) {
            progress += step;
            if (progress > 1.0f) {
                switch (mode) {
                    case SplineWalkerMode::Loop:
                        progress -= 1.0f;
                        break;
                    case SplineWalkerMode::PingPong:
                        progress = 2.0f - progress;
                        goingForward = false;
                        break;
                    case SplineWalkerMode::Once:
                        progress = 1.0f;
                        Finish();
                        break;
                }
            }
        } else {
            progress -= step;
            if (progress < 0.0f) {
                progress = -progress;
                goingForward = true;
            }
        }
        const Vector3 target = path->GetPoint(progress);
        if (lookForward) {
            transform().LookAt(target);
            const float angle = transform().Rotation().EulerAngles().z;
            transform().SetRotation(
                Quaternion::Slerp(transform().Rotation(), Quaternion::Euler(0.0f, 0.0f, angle - 90.0f), dt));
        }
        // The object chases the path point instead of jumping to it. Here duration acts as a
        // speed, in units per second, while above it is the time for one full pass.
        transform().SetPosition(Vector3::MoveTowards(transform().Position(), target, dt * duration));
    }
    // Kept outside the pause check, since PauseLight sets isPause_ and the slowdown has to run
    // during the pause.
    if (slowdownRunning_) {
        SlowdownStep(dt);
    }
}

void LightSpineWalker::SlowdownStep(float dt) {
    BezierSpline* path = spline.Get();
    if (slowdownTarget_ > progress) {
        // The step is per frame, not scaled by dt: from 0.2 towards 0.3, progress goes to 0.201,
        // then 0.20199.
        const float next = progress + (slowdownTarget_ - progress) * 0.01f;
        // Closing 1% of the gap a frame stalls a few float steps short of the target; a step that no
        // longer moves counts as arrived, so the pause is still announced.
        if (next > progress) {
            progress = next;
            if (path != nullptr) {
                transform().SetPosition(
                    Vector3::MoveTowards(transform().Position(), path->GetPoint(progress), dt * duration));
            }
            return;
        }
    }
    // Cleared before the event, so a listener that calls PauseLight can start a new slowdown
    // without it being cancelled here.
    slowdownRunning_ = false;
    pause_.Raise();
}

// Stops the normal advance at once, but pause_ is raised only when the slowdown ends in a later
// Update.
void LightSpineWalker::PauseLight() {
    isPause_ = true;
    slowdownRunning_ = true;  // replaces a slowdown already running
    slowdownTarget_ = progress + slowDownDistance_;
}

// Drops an unfinished slowdown without raising pause_. Listeners of unPause_ run while isPause_ is
// still true.
void LightSpineWalker::UnpauseLight() {
    slowdownRunning_ = false;
    unPause_.Raise();
    isPause_ = false;
}

void LightSpineWalker::Finish() {
    // In Once mode progress rests at 1, so further frames overshoot and call this again; the flag
    // keeps finish_ to a single raise.
    if (isFinish_) {
        return;
    }
    isFinish_ = true;
    finish_.Raise();
}

void LightSpineWalker::BackToStart() {
    isPause_ = true;
    progress = 0.0f;
    transform().SetPosition({startPosition_.x, startPosition_.y, 0.0f});
    backToStart_.Raise();
    isPause_ = false;
}

// ---- CustomSpineWalker --------------------------------------------------------------------------------

namespace {
// One flag for all CustomSpineWalker instances: a walker reaching its marker halts the others too,
// until SetPause(false).
bool g_customWalkersPaused = false;

// The shortest rotation turning `from` onto `to`.
Quaternion FromToRotation(Vector3 from, Vector3 to) {
    const Vector3 a = from.Normalized();
    const Vector3 b = to.Normalized();
    const float d = Vector3::Dot(a, b);
    // For opposite vectors the cross product vanishes and 1 + d is near zero, leaving no axis to
    // normalise. Any perpendicular axis works for a half turn; Up is the fallback when a lies
    // along Right.
    if (d < -1.0f + 1e-6f) {
        Vector3 axis = Vector3::Cross(Vector3::Right(), a);
        if (axis.SqrMagnitude() < 1e-6f) {
            axis = Vector3::Cross(Vector3::Up(), a);
        }
        return Quaternion::AngleAxis(180.0f, axis);
    }
    const Vector3 c = Vector3::Cross(a, b);
    // The cross product has length sin and 1 + d is 1 + cos, which is the half-angle quaternion
    // scaled by 2cos(half). A quarter turn about z gives (0, 0, 1, 1), normalised to about (0, 0,
    // 0.707, 0.707).
    return Quaternion{c.x, c.y, c.z, 1.0f + d}.Normalized();
}
}  // namespace

bool CustomSpineWalker::Pause() {
    return g_customWalkersPaused;
}
void CustomSpineWalker::SetPause(bool pause) {
    g_customWalkersPaused = pause;
}

void CustomSpineWalker::Awake() {
    if (BezierSpline* path = spline.Get()) {
        transform().SetPosition(path->GetPoint(progress));
    }
}

void CustomSpineWalker::Update() {
    const Vector3 here = transform().Position();
    if (nextPause >= 0 && static_cast<std::size_t>(nextPause) < pausePositions.size()) {
        engine::Transform* marker = pausePositions[static_cast<std::size_t>(nextPause)].Get();
        if (marker != nullptr && Vector3::Distance(here, marker->Position()) < 0.5f) {
            // Moving on to the next marker first keeps this one from pausing the walker again
            // after release, while it is still within 0.5.
            ++nextPause;
            g_customWalkersPaused = true;
        }
    }
    engine::Transform* leader = walker.Get();
    // Progress waits whenever the leader is more than 1.5 away, and stops at 1.
    if (!g_customWalkersPaused && leader != nullptr && goingForward &&
        Vector3::Distance(leader->Position(), here) <= 1.5f && DURATION > 0.0f) {
        progress = std::min(progress + FrameDeltaTime(*this) / DURATION, 1.0f);
    }
    if (BezierSpline* path = spline.Get()) {
        transform().SetPosition(path->GetPoint(progress));
    }
}

void CustomSpineWalker::ToProgressPosition(float value) {
    progress = value;
    if (BezierSpline* path = spline.Get()) {
        transform().SetPosition(path->GetPoint(progress));
    }
}

// Makes the marker after the given one the next to pause at. After the last marker nextPause
// equals the list size, which Update takes as no marker left; an unknown point changes nothing.
void CustomSpineWalker::SetNewNum(const engine::Transform& point) {
    for (std::size_t i = 0; i < pausePositions.size(); ++i) {
        if (pausePositions[i].Get() == &point) {
            nextPause = static_cast<int>(i) + 1;
            return;
        }
    }
}

void CustomSpineWalker::RotateSpine(const engine::Transform& target) {
    // Turns the object's up axis away from the target, about z only. A target straight below gives
    // no turn; one directly to the left gives a quarter turn clockwise.
    const Quaternion turn = FromToRotation(Vector3::Up(), transform().Position() - target.Position());
    transform().SetRotation(Quaternion::AngleAxis(turn.EulerAngles().z, Vector3::Forward()));
}

}  // namespace drill
