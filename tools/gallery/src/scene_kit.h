/*
 * Builds the common parts of a scene by creating objects in the given engine::Scene and adding
 * components to them. Lit and Unlit make the material that Shape puts on a mesh, while MakeCamera
 * and MakeSun supply the view and the light. The references handed back point at objects created
 * inside the scene, so they are of use only while those objects exist.
 */
#pragma once
// The pieces every gallery scene is made of: plain materials, a shape, the camera and the sun.

#include <engine/core/scene.h>
#include <engine/core/transform.h>
#include <engine/render/camera.h>
#include <engine/render/material.h>
#include <engine/render/render_settings.h>
#include <engine/render/render_world.h>
#include <engine/render/renderer.h>

#include <memory>
#include <string>

namespace gallery::kit {

// Creates a separate material per call, so a later change of colour or render queue on one shape
// leaves the others alone.
inline std::shared_ptr<engine::Material> Lit(engine::Color color, std::string name = {}) {
    auto m = engine::Material::Create("Standard", std::move(name));
    m->SetMainColor(color);
    return m;
}

inline std::shared_ptr<engine::Material> Unlit(engine::Color color) {
    auto m = engine::Material::Create("Unlit/Color");
    m->SetMainColor(color);
    return m;
}

// A mesh with a material, placed in its parent (the scene's root when none).
inline engine::GameObject& Shape(engine::Scene& scene, const char* name,
                                 const std::shared_ptr<engine::Mesh>& mesh,
                                 const std::shared_ptr<engine::Material>& material, engine::Vector3 position,
                                 engine::Vector3 scale = engine::Vector3::One(),
                                 engine::Transform* parent = nullptr) {
    engine::GameObject& o = scene.CreateGameObject(name, parent);
    o.transform().SetLocalPosition(position);
    o.transform().SetLocalScale(scale);
    o.AddComponent<engine::MeshFilter>(mesh);
    o.AddComponent<engine::MeshRenderer>(material);
    return o;
}

inline engine::Camera& MakeCamera(engine::Scene& scene, engine::Vector3 position, engine::Vector3 lookAt,
                                  engine::Color background) {
    engine::GameObject& o = scene.CreateGameObject("Main Camera");
    o.SetTag("MainCamera");
    auto& camera = o.AddComponent<engine::Camera>();
    camera.clearFlags = engine::CameraClearFlags::SolidColor;
    camera.backgroundColor = background;
    camera.fieldOfView = 50.0f;
    // The position has to be set first: LookAt turns the camera from where it stands at that
    // moment.
    o.transform().SetPosition(position);
    o.transform().LookAt(lookAt);
    return camera;
}

inline void MakeSun(engine::Scene& scene, engine::Vector3 euler) {
    engine::GameObject& o = scene.CreateGameObject("Sun");
    o.AddComponent<engine::Light>().intensity = 1.0f;
    o.transform().SetEulerAngles(euler);
    // The ambient light is set on the render world of the scene's manager, not on the Sun object,
    // so it replaces the value held there.
    engine::RenderWorld::Of(scene.Manager()).Settings().ambientLight =
        engine::Color{0.38f, 0.40f, 0.45f, 1.0f};
}

}  // namespace gallery::kit
