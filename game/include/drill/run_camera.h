#pragma once
// Where the game scene's pieces sit, and the camera that follows the rig through them.
//
// The rig starts on open ground at the mouth of its shaft, a bore cut into a cliff; a road with traffic
// runs along the cliff's foot. While the rig stands at the start the camera shows that from behind and
// above; as the rig drills in, it glides through the mouth into the chase view behind the rig, and the
// fog turns from the open air's haze to the bore's dusk.
//
// Ownership: RunCamera is a component owned by its GameObject; the followed transform is a borrowed
// WeakRef (a destroyed target leaves the camera where it is). It writes the fog of
// engine::RenderWorld::Of(scenes).Settings() and its camera's clear mode every frame.

#include <engine/core/component.h>
#include <engine/core/object.h>
#include <engine/math.h>

#include <vector>

namespace engine {
class Renderer;
}

namespace drill {

// World layout around the rig's start (rig space: +Y up, drilling toward -Z; the start is z 0).
struct SceneLayout {
    // The ground under the rig's tracks.
    static constexpr float kTrackY = -1.95f;
    // The bore's free radius; its axis lies one radius above the ground so the rig rolls on its floor.
    static constexpr float kShaftRadius = 5.0f;
    static constexpr float kShaftWall = 1.5f;
    static constexpr float kShaftAxisY = kTrackY + kShaftRadius;
    // Each segment's bore starts this far behind the segment's origin, so the segment the camera is in
    // when the rig passes the next origin (and the holder moves the one behind ahead) still surrounds it.
    static constexpr float kSegmentLead = 10.0f;
    // The cliff face holding the bore's mouth lies at the first segment's front edge.
    static constexpr float PortalZ(float firstSegmentZ) { return firstSegmentZ + kSegmentLead; }
    // Half the square opening cut into the cliff: its corners meet the bore's outer wall.
    static constexpr float kPortalHalf = 4.6f;
    static constexpr float kCliffTop = 10.5f;
    static constexpr float kCliffHalfWidth = 40.0f;
};

// One camera placement, relative to the followed object.
struct CameraShot {
    engine::Vector3 offset;
    engine::Vector3 lookAt;
};

class RunCamera : public engine::Component {
  public:
    // The open-air view of the rig at the shaft's mouth, turned a little toward the road so its traffic
    // stays in the picture.
    CameraShot surface{{7.0f, 10.5f, 28.0f}, {2.0f, 1.5f, -6.0f}};
    // The chase view inside the bore: high and close behind the rig, looking down past it, so the whole
    // rig sits above the run window's console and the bore's floor streams round it.
    CameraShot tunnel{{0.4f, 7.0f, 10.5f}, {0.0f, -2.6f, -3.5f}};
    // Travel (world units from the start) over which the camera goes from the first shot to the second:
    // sideways and down over the shorter lateral distance, so it is on the bore's axis and below the
    // mouth's top before it reaches the cliff; back to front over the longer one.
    float lateralDistance = 18.0f;
    float blendDistance = 30.0f;

    engine::Color skyColor = engine::Color::FromBytes(70, 150, 235);  // the camera's background outside
    engine::Color airFog = engine::Color::FromBytes(190, 226, 250);
    float airFogStart = 30.0f;
    float airFogEnd = 140.0f;
    engine::Color boreFog = engine::Color::FromBytes(74, 54, 40);
    float boreFogStart = 14.0f;
    float boreFogEnd = 70.0f;

    // Follows `target`; its travel is counted from `startZ` (the rig drills toward -Z). Places the camera
    // at once.
    void Follow(engine::Transform* target, float startZ);

    // 0 at the start (surface shot) .. 1 once the target has travelled blendDistance (tunnel shot).
    float Blend() const { return blend_; }
    // The placement for a given travel, in world space around a target at `targetPosition`.
    engine::Vector3 PositionFor(engine::Vector3 targetPosition, float travel) const;
    engine::Vector3 LookAtFor(engine::Vector3 targetPosition, float travel) const;

  protected:
    void LateUpdate() override;

  private:
    static float Ease(float travel, float distance);
    void Place();

    engine::WeakRef<engine::Transform> target_;
    float startZ_ = 0.0f;
    float blend_ = 0.0f;
};

// Draws only the pieces along the run that can show: a bore section or a piece of the surface wholly
// behind the camera, or far beyond the earth face that closes the bore ahead of the rig, is switched off
// (software renderers pay for every triangle sent, seen or not). A piece seen only from the open air is
// given the span of its face at the cliff, so it goes once the camera is through the mouth. Uses the
// camera's place of the frame before, well inside the margin.
//
// Ownership: a component on the level; the rig, the camera and the pieces' renderers are borrowed
// WeakRefs.
class BoreCulling : public engine::Component {
  public:
    // A piece spanning z from its object's world z + `frontOffset` down `length` units, drawn by
    // `renderer`.
    void AddSection(engine::Renderer* renderer, float frontOffset, float length);
    void SetRig(engine::Transform* rig) { rig_ = rig; }
    void SetViewer(engine::Transform* viewer) { viewer_ = viewer; }

    // Shown while a piece overlaps [rig z - ahead, viewer z + behind] (the rig's z + behind without a
    // viewer).
    float ahead = 24.0f;
    float behind = 2.0f;

    std::size_t VisibleCount() const;

  protected:
    void LateUpdate() override;

  private:
    struct Section {
        engine::WeakRef<engine::Renderer> renderer;
        float frontOffset;  // the section's front relative to its object's world z
        float length;
    };
    std::vector<Section> sections_;
    engine::WeakRef<engine::Transform> rig_;
    engine::WeakRef<engine::Transform> viewer_;
};

// Makes a rig part judder while its animator runs ("IsRuning"), faster with the animator's "Speed" when it
// has one, so the machine looks at work; at rest the part is back where it was built.
//
// Ownership: a component next to the part's Animator, which it reads each frame.
class RigJudder : public engine::Component {
  public:
    float amplitude = 0.035f;  // world units, up and down
    float frequency = 9.0f;    // judders per second at speed 0

  protected:
    void Start() override;
    void Update() override;

  private:
    engine::Vector3 rest_{};
    float phase_ = 0.0f;
    bool shaking_ = false;
    bool hasSpeed_ = false;
};

}  // namespace drill
