#pragma once
// Canvas: the root of a drawn UI hierarchy, and CanvasGroup: alpha and input switches for a subtree.
//
// A root canvas (no enabled canvas above it) in screen-space overlay mode covers the screen: the UI
// system sizes its RectTransform to the screen (divided by the scale factor), centres it and scales
// it by the scale factor, so the world space under it is the screen in pixels. A nested canvas draws
// with its parent's sorting order unless overrideSorting is set; then it uses its own. Higher sorting
// orders draw on top and are hit first.
//
// Ownership: components owned by their GameObject. A canvas registers itself with the UI system of its
// scene manager while it is enabled.

#include <engine/core/component.h>
#include <engine/math.h>

#include <cstdint>
#include <memory>

namespace engine::ui {

class RectTransform;
class UiSystem;

enum class RenderMode : std::uint8_t { ScreenSpaceOverlay };

class Canvas : public Component {
  public:
    Canvas();
    ~Canvas() override;

    int SortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order);
    bool OverrideSorting() const { return overrideSorting_; }
    void SetOverrideSorting(bool overrideSorting);
    RenderMode GetRenderMode() const { return renderMode_; }
    void SetRenderMode(RenderMode mode);

    // Scaling of a root canvas. With a reference resolution (both > 0) the scale factor follows the
    // screen: width / refWidth and height / refHeight blended in log space by `matchWidthOrHeight`
    // (0 = width, 1 = height). Without one, the constant scale factor applies (1 by default).
    void SetReferenceResolution(Vector2 resolution, float matchWidthOrHeight = 0.0f);
    Vector2 ReferenceResolution() const { return referenceResolution_; }
    float MatchWidthOrHeight() const { return match_; }
    void SetScaleFactor(float scale);
    // The factor in effect for a screen of this size.
    float ScaleFactorFor(Vector2 screenSize) const;
    // The factor last applied (1 until the UI system laid the canvas out).
    float ScaleFactor() const { return appliedScale_; }

    bool IsRootCanvas() const;
    Canvas* RootCanvas();
    // The order this canvas draws with: its own when root or overriding, else its parent canvas's.
    int EffectiveSortingOrder() const;

    RectTransform* GetRectTransform() const;

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;

  private:
    friend class UiSystem;
    // Sizes and places a root canvas over the screen; writes only what changed.
    void FitToScreen(Vector2 screenSize);

    int sortingOrder_ = 0;
    bool overrideSorting_ = false;
    RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
    Vector2 referenceResolution_{};
    float match_ = 0.0f;
    float constantScale_ = 1.0f;
    float appliedScale_ = 1.0f;
    std::shared_ptr<UiSystem> system_;  // while registered
};

// Alpha and input switches for its object and everything below it. Nested groups multiply alpha and
// AND the flags, unless a group ignores its parents. A disabled group has no effect.
// interactable = false: selectables below ignore the pointer (they still block hits behind them).
// blocksRaycasts = false: nothing below is hit at all, so the pointer reaches what lies behind.
class CanvasGroup : public Component {
  public:
    CanvasGroup();

    float Alpha() const { return alpha_; }
    void SetAlpha(float alpha);  // clamped to [0, 1]
    bool Interactable() const { return interactable_; }
    void SetInteractable(bool interactable);
    bool BlocksRaycasts() const { return blocksRaycasts_; }
    void SetBlocksRaycasts(bool blocks);
    bool IgnoreParentGroups() const { return ignoreParentGroups_; }
    void SetIgnoreParentGroups(bool ignore);

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    float alpha_ = 1.0f;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
    bool ignoreParentGroups_ = false;
};

// Combined effect of the enabled groups on an object and its ancestors.
struct GroupState {
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
};
GroupState EffectiveGroupState(const GameObject& object);

}  // namespace engine::ui
