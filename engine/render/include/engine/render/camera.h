#pragma once
// Cameras and lights.

#include <engine/core/component.h>
#include <engine/math.h>

#include <memory>
#include <vector>

namespace engine {

class RenderTexture;
class RenderWorld;

struct Ray {
    Vector3 origin;
    Vector3 direction;  // unit length
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

// A view onto the scene. Looks along its transform's forward (+Z); the view matrix follows the OpenGL
// convention (camera looks down -Z in view space), the projection maps depth to -1..1.
// Screen coordinates are pixels from the bottom-left of the target (the screen, or targetTexture);
// viewport coordinates are 0..1 over the camera's rect. Enabled cameras on active objects are listed in
// their world's RenderWorld::Cameras(), ordered by depth (lower draws first); MainCamera() there is the
// first of them tagged "MainCamera".
class Camera : public Component {
  public:
    Camera() { SetReceivesFrameCalls(false); }
    ~Camera() override;

    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the view height in world units
    float depth = 0.0f;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 0.0f};
    Rect rect{0, 0, 1, 1};  // normalized viewport on the target
    std::shared_ptr<RenderTexture> targetTexture;

    // Size of the target in pixels: the target texture, else the screen of the camera's world.
    int TargetWidth() const;
    int TargetHeight() const;
    Rect PixelRect() const;
    // Width over height of the pixel rect, unless an aspect was set.
    float Aspect() const;
    void SetAspect(float aspect) { aspectOverride_ = aspect; }
    void ResetAspect() { aspectOverride_ = 0.0f; }

    Matrix4x4 WorldToCameraMatrix() const;
    Matrix4x4 ProjectionMatrix() const;

    // z of the result is the distance in front of the camera (world units).
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;
    // z of the input is the distance in front of the camera.
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Ray ScreenPointToRay(Vector2 screen) const;
    Ray ViewportPointToRay(Vector2 viewport) const;

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    Vector3 ViewportToScreen(Vector3 viewport) const;
    Vector3 ScreenToViewport(Vector3 screen) const;

    float aspectOverride_ = 0.0f;
    RenderWorld* world_ = nullptr;  // while listed
};

enum class LightType { Spot = 0, Directional = 1, Point = 2 };
enum class LightShadows { None = 0, Hard = 1, Soft = 2 };

// A light source; directional lights shine along the transform's forward. Enabled lights on active objects
// are listed in their world's RenderWorld::Lights(), in enable order. Ambient light lives in the world's
// RenderSettings.
class Light : public Component {
  public:
    Light() { SetReceivesFrameCalls(false); }
    ~Light() override;

    LightType type = LightType::Directional;
    Color color = Color::White();
    float intensity = 1.0f;
    float range = 10.0f;      // point and spot
    float spotAngle = 30.0f;  // degrees, spot
    LightShadows shadows = LightShadows::None;
    float shadowStrength = 1.0f;

    Vector3 Direction() const;

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    RenderWorld* world_ = nullptr;  // while listed
};

}  // namespace engine
