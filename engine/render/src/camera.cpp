/*
 * Converts points between world, viewport and screen space for cameras, and keeps cameras and
 * lights listed in their RenderWorld. Screen and viewport are linked by the pixel rectangle. World
 * to viewport goes through the view and projection matrices, while the way back is worked out
 * directly from the field of view or orthographic size, so the two must be changed together. In
 * both directions z is the distance along the camera's forward axis.
 */
#include <engine/core/player.h>
#include <engine/core/transform.h>
#include <engine/render/camera.h>
#include <engine/render/render_world.h>
#include <engine/render/texture.h>

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Applies a 4x4 matrix to (v, 1) and returns the homogeneous result.
Vector4 Apply(const Matrix4x4& m, Vector3 v) {
    return {m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z + m(0, 3),
            m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z + m(1, 3),
            m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z + m(2, 3),
            m(3, 0) * v.x + m(3, 1) * v.y + m(3, 2) * v.z + m(3, 3)};
}

}  // namespace

// Takes the camera off the list if it is destroyed while still enabled. OnDisable nulls the
// pointer, so removal happens once.
Camera::~Camera() {
    if (world_ != nullptr) {
        world_->Remove(*this);
    }
}

void Camera::OnEnable() {
    // Remembered so that removal goes to the same registry without looking it up again.
    world_ = &RenderWorld::Of(Scenes());
    world_->Add(*this);
}

void Camera::OnDisable() {
    if (world_ != nullptr) {
        world_->Remove(*this);
        world_ = nullptr;
    }
}

int Camera::TargetWidth() const {
    if (targetTexture) {
        return targetTexture->Width();
    }
    return GetPlayer().Screen().width;
}

int Camera::TargetHeight() const {
    if (targetTexture) {
        return targetTexture->Height();
    }
    return GetPlayer().Screen().height;
}

Rect Camera::PixelRect() const {
    float w = static_cast<float>(TargetWidth());
    float h = static_cast<float>(TargetHeight());
    // The rect is in fractions of the target: x 0.5 and width 0.5 on 1920 pixels give 960 and 960.
    return {rect.x * w, rect.y * h, rect.width * w, rect.height * h};
}

// A positive override wins. A rectangle without height gives 1 instead of dividing by zero.
float Camera::Aspect() const {
    if (aspectOverride_ > 0.0f) {
        return aspectOverride_;
    }
    Rect r = PixelRect();
    return r.height > 0.0f ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::WorldToCameraMatrix() const {
    const Transform& t = transform();
    // Unit scale keeps the object's own scale from stretching the view.
    Matrix4x4 view = Matrix4x4::TRS(t.Position(), t.Rotation(), Vector3::One()).Inverse();
    // Flip Z: our space is left-handed, the view space right-handed as the projection expects.
    for (int col = 0; col < 4; ++col) {
        // A point 5 units ahead thus ends up at view z -5.
        view.At(2, col) = -view(2, col);
    }
    return view;
}

// Maps the near plane to depth -1 and the far plane to 1, so the two must differ. With near 1 and
// far 3 in perspective the entries are -2 and -3: view z -1 gives -1 / 1 = -1, and z -3 gives 3 /
// 3 = 1.
Matrix4x4 Camera::ProjectionMatrix() const {
    Matrix4x4 p;
    const float n = nearClipPlane;
    const float f = farClipPlane;
    const float aspect = Aspect();
    if (orthographic) {
        // Half the visible height: a size of 5 shows 10 units.
        const float top = orthographicSize;
        const float right = top * aspect;
        p.At(0, 0) = 1.0f / right;
        p.At(1, 1) = 1.0f / top;
        p.At(2, 2) = -2.0f / (f - n);
        p.At(2, 3) = -(f + n) / (f - n);
    } else {
        const float cot = 1.0f / std::tan(fieldOfView * 0.5f * mathf::kDeg2Rad);
        p.At(0, 0) = cot / aspect;
        p.At(1, 1) = cot;
        p.At(2, 2) = -(f + n) / (f - n);
        p.At(2, 3) = -2.0f * f * n / (f - n);
        // Puts the forward distance into w, and the division by w makes far things smaller.
        p.At(3, 2) = -1.0f;
        p.At(3, 3) = 0.0f;
    }
    return p;
}

Vector3 Camera::ViewportToScreen(Vector3 v) const {
    Rect r = PixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::ScreenToViewport(Vector3 s) const {
    Rect r = PixelRect();
    return {r.width != 0.0f ? (s.x - r.x) / r.width : 0.0f, r.height != 0.0f ? (s.y - r.y) / r.height : 0.0f,
            s.z};
}

// Behind a perspective camera w is negative and x and y come out mirrored, so callers should look
// at the sign of z before using them.
Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const Transform& t = transform();
    Vector4 clip = Apply(ProjectionMatrix() * WorldToCameraMatrix(), world);
    float distance = Vector3::Dot(world - t.Position(), t.Forward());
    // A point level with a perspective camera has w 0; the tiny value avoids dividing by zero.
    float w = clip.w != 0.0f ? clip.w : 1e-20f;
    return {(clip.x / w + 1.0f) * 0.5f, (clip.y / w + 1.0f) * 0.5f, distance};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    return ViewportToScreen(WorldToViewportPoint(world));
}

// The z given is the distance ahead of the camera. With a 90 degree field of view, aspect 2 and z
// 10, viewport (1, 0.5) becomes local (20, 0, 10).
Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    const Transform& t = transform();
    const float x = viewport.x * 2.0f - 1.0f;
    const float y = viewport.y * 2.0f - 1.0f;
    Vector3 local;
    if (orthographic) {
        local = {x * orthographicSize * Aspect(), y * orthographicSize, viewport.z};
    } else {
        const float halfHeight = std::tan(fieldOfView * 0.5f * mathf::kDeg2Rad) * viewport.z;
        local = {x * halfHeight * Aspect(), y * halfHeight, viewport.z};
    }
    return t.Position() + t.Rotation() * local;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    return ViewportToWorldPoint(ScreenToViewport(screen));
}

// The ray starts on the near plane, not at the camera. Taking two depths serves both projections;
// orthographic rays come out parallel.
Ray Camera::ViewportPointToRay(Vector2 viewport) const {
    Vector3 nearPoint = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane});
    Vector3 farPoint = ViewportToWorldPoint({viewport.x, viewport.y, farClipPlane});
    return {nearPoint, (farPoint - nearPoint).Normalized()};
}

Ray Camera::ScreenPointToRay(Vector2 screen) const {
    Vector3 v = ScreenToViewport({screen.x, screen.y, 0.0f});
    return ViewportPointToRay({v.x, v.y});
}

// Lights follow the same listing scheme as cameras.
Light::~Light() {
    if (world_ != nullptr) {
        world_->Remove(*this);
    }
}

void Light::OnEnable() {
    world_ = &RenderWorld::Of(Scenes());
    world_->Add(*this);
}

void Light::OnDisable() {
    if (world_ != nullptr) {
        world_->Remove(*this);
        world_ = nullptr;
    }
}

Vector3 Light::Direction() const {
    return transform().Forward();
}

}  // namespace engine
