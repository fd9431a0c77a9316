#pragma once
// The game screen's stage bar: the level's number, one item per stage (completed ones full, the current
// one part-filled, the rest empty) and the next level's number, in a row. The bar scales in and out; its
// items fill by tweening their fill rectangle's size.
//
// A later Show stops a pending Hide before that hide deactivates the items, so a bar hidden and shown
// again at once (a restart) keeps its items. Items are made on demand and reused by index across levels;
// an index past the items made is refused with an error line rather than read out of range.
//
// Ownership: components owned by their objects. The bar refers to its items and level labels weakly and
// borrows the tween manager; their tweens target their own rectangles, so a tween outliving its object
// stops by itself. Main thread only.

#include <fw/screens/game_screen_data.h>

#include <engine/core/component.h>
#include <engine/core/object.h>
#include <engine/core/scene.h>
#include <engine/di/scene_context.h>
#include <engine/math.h>
#include <engine/tween/tween.h>
#include <engine/ui/graphic.h>
#include <engine/ui/rect_transform.h>

#include <string>
#include <vector>

namespace fw::screens {

class LevelItem final : public engine::Component {
  public:
    LevelItem() { SetReceivesFrameCalls(false); }
    engine::WeakRef<engine::ui::Text> levelText;
    // The level in decimal ("{0}").
    void UpdateLevel(int level);
};

class StageItem final : public engine::Component {
  public:
    StageItem() { SetReceivesFrameCalls(false); }

    engine::WeakRef<engine::ui::RectTransform> fillTransform;
    engine::Vector2 fullSize{100, 40};
    engine::Vector2 currentSize{50, 40};
    engine::Vector2 emptySize{0, 40};
    float animationDuration = 0.3f;

    void SetTweens(engine::TweenManager& tweens) { tweens_ = &tweens; }
    void Show() { gameObject().SetActive(true); }
    void Hide() { gameObject().SetActive(false); }
    void SetEmpty() { AnimateStage(emptySize, 0.0f); }
    void SetCurrent() { AnimateStage(currentSize, animationDuration); }
    void SetCompleted() { AnimateStage(fullSize, animationDuration); }
    // Stops the running fill animation, then tweens the fill's size to `size` (at once for 0 seconds).
    void AnimateStage(engine::Vector2 size, float duration);
    // The size the fill is heading for (where it is once its animation ends).
    engine::Vector2 TargetSize() const { return target_; }

  private:
    engine::TweenManager* tweens_ = nullptr;
    engine::Vector2 target_{};
};

class StageBar final : public engine::Component, public engine::di::Injectable<StageBar> {
  public:
    StageBar() { SetReceivesFrameCalls(false); }

    void Construct(engine::TweenManager& tweens) { tweens_ = &tweens; }
    using InjectMethods = engine::di::Methods<&StageBar::Construct>;

    engine::WeakRef<engine::ui::RectTransform> targetTransform;
    float showDuration = 0.5f;
    engine::Recipe stageItemPrefab;
    engine::WeakRef<LevelItem> currentLevelItem;
    engine::WeakRef<LevelItem> nextLevelItem;
    engine::WeakRef<engine::ui::RectTransform> stageParent;

    // Scales the bar in; stops a running show or hide without completing it.
    void Show();
    // Scales the bar out; once that ends the items are deactivated, unless a later Show stopped it.
    void Hide();
    // Labels, one active item per stage (completed ones filling, later ones empty), then the current one.
    void Init(const GameScreenWindowData& data);
    // The current stage fills; the next one, when there is one, becomes current.
    void UpdateData(const GameScreenWindowData& data);
    StageItem* SpawnItem();

    const std::vector<engine::WeakRef<StageItem>>& SpawnedStages() const { return spawnedStages_; }
    // Whether a show or hide animation runs.
    bool Animating() const;

  protected:
    void Awake() override;

  private:
    StageItem* Item(int index, const char* what);
    void DeactivateItems();

    engine::TweenManager* tweens_ = nullptr;
    std::vector<engine::WeakRef<StageItem>> spawnedStages_;
};

// The look of a stage item: a dark slot with a bright fill growing from its left edge.
engine::Recipe MakeStageItemRecipe();
// A bar (hidden: scale 0) under `parent` in the 1080x1920 reference frame, across the top of the screen.
StageBar& BuildStageBar(engine::Transform& parent, engine::TweenManager* tweens);

}  // namespace fw::screens
