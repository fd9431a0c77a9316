/*
 * Places the run's camera, hides the bore sections out of range and shakes the rig while it runs.
 * The camera is a pure function of how far the target has travelled towards negative z, so
 * position, look-at point, fog and background come from the same distance and agree in every
 * frame. Camera and culling work in LateUpdate, after the frame's Update calls, while the shake
 * writes its offset in Update.
 */
#include <drill/run_camera.h>

#include <engine/core/game_object.h>
#include <engine/render/animator.h>
#include <engine/render/camera.h>
#include <engine/render/render_world.h>

#include <drill/drill_model.h>
#include <drill/scenery.h>

#include <engine/render/renderer.h>
#include <cmath>

namespace drill {

using engine::Vector3;

namespace {

// Eases in and out, so the camera leaves the surface shot and settles behind the rig without a jolt.
float Smooth(float t) {
    // Clamping first makes the result exactly 1 past the end of the blend, which Place() relies on
    // for its bore test. In between, 0.25 gives 0.0625 * 2.5 = 0.156.
    t = engine::mathf::Clamp01(t);
    return t * t * (3.0f - 2.0f * t);
}

}  // namespace

// A zero or negative distance means no blend at all: the tunnel shot applies at once, and the
// division is avoided.
float RunCamera::Ease(float travel, float distance) {
    return distance > 0.0f ? Smooth(travel / distance) : 1.0f;
}

Vector3 RunCamera::PositionFor(Vector3 targetPosition, float travel) const {
    // Sideways and height offsets ease over their own distance, so the camera can line up with the
    // bore sooner or later than it closes in along z.
    const float side = Ease(travel, lateralDistance);
    const float along = Ease(travel, blendDistance);
    const Vector3 a = surface.offset, b = tunnel.offset;
    return targetPosition + Vector3{engine::mathf::Lerp(a.x, b.x, side), engine::mathf::Lerp(a.y, b.y, side),
                                    engine::mathf::Lerp(a.z, b.z, along)};
}

Vector3 RunCamera::LookAtFor(Vector3 targetPosition, float travel) const {
    return targetPosition + Vector3::Lerp(surface.lookAt, tunnel.lookAt, Ease(travel, blendDistance));
}

void RunCamera::Follow(engine::Transform* target, float startZ) {
    target_ = target;
    startZ_ = startZ;
    Place();
}

void RunCamera::LateUpdate() {
    Place();
}

void RunCamera::Place() {
    engine::Transform* target = target_.Get();
    if (target == nullptr) {
        return;
    }
    const Vector3 at = target->Position();
    // The run goes towards negative z, so travel grows as z falls: from 10 to -30 is 40.
    const float travel = startZ_ - at.z;
    blend_ = Ease(travel, blendDistance);
    const Vector3 eye = PositionFor(at, travel);
    transform().SetPositionAndRotation(eye, engine::Quaternion::LookRotation(LookAtFor(at, travel) - eye));

    engine::RenderSettings& settings = engine::RenderWorld::Of(Scenes()).Settings();
    settings.fog = true;
    settings.fogMode = engine::FogMode::Linear;
    settings.fogColor = engine::Color::Lerp(airFog, boreFog, blend_);
    settings.fogStartDistance = engine::mathf::Lerp(airFogStart, boreFogStart, blend_);
    settings.fogEndDistance = engine::mathf::Lerp(airFogEnd, boreFogEnd, blend_);
    // Deep in the bore no sky can show: clear to the fog instead of drawing the sky under everything.
    if (auto* camera = GetComponent<engine::Camera>()) {
        const bool inBore = blend_ >= 1.0f;
        camera->clearFlags = inBore ? engine::CameraClearFlags::SolidColor : engine::CameraClearFlags::Skybox;
        camera->backgroundColor = inBore ? boreFog : skyColor;
    }
}

void BoreCulling::AddSection(engine::Renderer* renderer, float frontOffset, float length) {
    sections_.push_back({renderer, frontOffset, length});
}

std::size_t BoreCulling::VisibleCount() const {
    std::size_t n = 0;
    for (const Section& s : sections_) {
        const engine::Renderer* r = s.renderer.Get();
        n += r != nullptr && r->Enabled() ? 1 : 0;
    }
    return n;
}

void BoreCulling::LateUpdate() {
    const engine::Transform* rig = rig_.Get();
    if (rig == nullptr) {
        return;
    }
    const float z = rig->Position().z;
    const engine::Transform* viewer = viewer_.Get();
    const float nearest = (viewer != nullptr ? viewer->Position().z : z) + behind;
    for (const Section& s : sections_) {
        engine::Renderer* r = s.renderer.Get();
        if (r == nullptr) {
            continue;
        }
        // A section reaches from front down to front - length. With the rig at -100, ahead 50 and
        // a limit of -85, one spanning -80 to -90 still overlaps the range and stays on.
        const float front = r->transform().Position().z + s.frontOffset;
        const bool shown = front > z - ahead && front - s.length < nearest;
        if (r->Enabled() != shown) {
            r->SetEnabled(shown);
        }
    }
}

void RigJudder::Start() {
    rest_ = transform().LocalPosition();
    const engine::Animator* animator = GetComponent<engine::Animator>();
    // Remembered so that Update() does not read a parameter the animator lacks.
    hasSpeed_ = animator != nullptr && animator->HasParameter(DrillAnimatorController::Animation_Speed);
}

void RigJudder::Update() {
    const engine::Animator* animator = GetComponent<engine::Animator>();
    const bool running = animator != nullptr && animator->GetBool(DrillAnimatorController::Animation_Run);
    if (!running) {
        // The rest position is restored once, on the frame the shaking stops; after that the
        // transform is left alone.
        if (shaking_) {
            shaking_ = false;
            transform().SetLocalPosition(rest_);
        }
        return;
    }
    shaking_ = true;
    const float speed = hasSpeed_ ? animator->GetFloat(DrillAnimatorController::Animation_Speed) : 0.0f;
    phase_ += FrameDeltaTime(*this) * frequency * (1.0f + std::fabs(speed)) * 6.2831853f;
    if (phase_ > 6.2831853f) {
        // Wrapping keeps the phase small, so the sine stays precise in a long run.
        phase_ = std::fmod(phase_, 6.2831853f);
    }
    transform().SetLocalPosition(rest_ + Vector3{0, amplitude * std::sin(phase_), 0});
}

}  // namespace drill
