/*
 * Shows progress through a level as a row: the current level, one item per stage, and the next
 * level. Init fills the row, UpdateData moves it one stage on, and Show and Hide scale the whole
 * bar. Init has to come before UpdateData, which makes no items itself. The items in
 * spawnedStages_ are kept and reused between levels, and their index is the stage number. Each
 * tween is tagged with the object that started it, so stopping one object's animation leaves the
 * others running.
 */
#include <fw/screens/stage_bar.h>

#include <engine/core/game_object.h>
#include <engine/log.h>
#include <engine/tween/tween.h>
#include <engine/ui/layout_group.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/ui_system.h>

#include <string>

namespace fw::screens {

void LevelItem::UpdateLevel(int level) {
    if (engine::ui::Text* text = levelText.Get()) {
        text->SetText(std::to_string(level));
    }
}

// ---- StageItem

void StageItem::AnimateStage(engine::Vector2 size, float duration) {
    // The target is recorded first, so it is known even when there is no fill to resize.
    target_ = size;
    // An earlier resize has to stop first, or two tweens would write the size of the same fill.
    if (tweens_ != nullptr) {
        tweens_->Kill(this);
    }
    engine::ui::RectTransform* fill = fillTransform.Get();
    if (fill == nullptr) {
        return;
    }
    // With no time or no tween manager the fill jumps straight to its size.
    if (duration <= 0.0f || tweens_ == nullptr) {
        fill->SetSizeDelta(size);
        return;
    }
    tweens_->Size(*fill, size, duration).SetTag(this);
}

// ---- StageBar

void StageBar::Awake() {
    // The bar starts at zero scale and stays out of sight until Show.
    if (engine::ui::RectTransform* target = targetTransform.Get()) {
        target->SetLocalScale(engine::Vector3::Zero());
    }
}

// True during a show as well as a hide, since both tweens carry this tag.
bool StageBar::Animating() const {
    return tweens_ != nullptr && tweens_->IsTweening(this);
}

// Scales the bar only. Items that a finished hide switched off come back through Init, not from
// here.
void StageBar::Show() {
    engine::ui::RectTransform* target = targetTransform.Get();
    if (target == nullptr) {
        return;
    }
    if (tweens_ == nullptr) {
        target->SetLocalScale(engine::Vector3::One());
        return;
    }
    // Stopped, not completed: a pending hide must not deactivate the items this show brings back.
    tweens_->Kill(this);
    tweens_->Scale(*target, engine::Vector3::One(), showDuration).SetTag(this);
}

void StageBar::Hide() {
    engine::ui::RectTransform* target = targetTransform.Get();
    if (target == nullptr) {
        return;
    }
    if (tweens_ == nullptr) {
        target->SetLocalScale(engine::Vector3::Zero());
        DeactivateItems();
        return;
    }
    tweens_->Kill(this);
    tweens_->Scale(*target, engine::Vector3::Zero(), showDuration)
        .SetTag(this)
        .OnComplete([self = engine::WeakRef<StageBar>(this)] {
            if (StageBar* bar = self.Get()) {
                bar->DeactivateItems();
            }
        });
}

// The items stay in the list, ready for the next Init to show again.
void StageBar::DeactivateItems() {
    for (engine::WeakRef<StageItem>& item : spawnedStages_) {
        if (StageItem* stage = item.Get()) {
            stage->Hide();
        }
    }
}

// Adds one item at the end of spawnedStages_, or logs the reason and returns null with the list
// unchanged.
StageItem* StageBar::SpawnItem() {
    engine::ui::RectTransform* parent = stageParent.Get();
    if (!stageItemPrefab || parent == nullptr) {
        engine::log::Error("StageBar: cannot make a stage item: " +
                           std::string(!stageItemPrefab ? "no stage item template" : "no stage parent"));
        return nullptr;
    }
    engine::GameObject& object = stageItemPrefab(gameObject().GetScene(), parent);
    StageItem* item = object.GetComponent<StageItem>();
    if (item == nullptr) {
        engine::log::Error("StageBar: the stage item template builds no StageItem on its top object");
        // The object already hangs in the row, so it is destroyed rather than left there as a
        // child nobody tracks.
        object.Scenes().Destroy(object);
        return nullptr;
    }
    if (tweens_ != nullptr) {
        item->SetTweens(*tweens_);
    }
    spawnedStages_.emplace_back(item);
    item->SetEmpty();
    return item;
}

// Returns null in two cases: an index outside the list, which is logged, and an item that has been
// destroyed, which is not. With 5 items, index 5 is already outside.
StageItem* StageBar::Item(int index, const char* what) {
    if (index < 0 || index >= static_cast<int>(spawnedStages_.size())) {
        engine::log::Error(std::string("StageBar: ") + what + " stage " + std::to_string(index) +
                           " is outside the " + std::to_string(spawnedStages_.size()) + " stage items");
        return nullptr;
    }
    return spawnedStages_[static_cast<std::size_t>(index)].Get();
}

// Lays out the row for a level. With StagesCount 5 and StageNumber 2, items 0 and 1 are completed,
// 2 is current, and 3 and 4 are empty.
void StageBar::Init(const GameScreenWindowData& data) {
    if (LevelItem* current = currentLevelItem.Get()) {
        current->UpdateLevel(data.CurrentLevel);
    }
    if (LevelItem* next = nextLevelItem.Get()) {
        next->UpdateLevel(data.CurrentLevel + 1);
    }
    for (int i = 0; i < data.StagesCount; ++i) {
        // Only missing items are made. The list grows by one per pass, so after a successful spawn
        // index i exists; a failed spawn ends Init here.
        if (i >= static_cast<int>(spawnedStages_.size()) && SpawnItem() == nullptr) {
            return;
        }
        StageItem* item = spawnedStages_[static_cast<std::size_t>(i)].Get();
        // A destroyed item keeps its place in the list, so the numbers of the others do not shift.
        if (item == nullptr) {
            continue;
        }
        item->Show();
        if (i < data.StageNumber) {
            item->SetCompleted();
        } else {
            item->SetEmpty();
        }
    }
    // Items of a longer earlier level stay out of the row.
    for (std::size_t i = static_cast<std::size_t>(std::max(data.StagesCount, 0)); i < spawnedStages_.size();
         ++i) {
        // With 7 items from before and StagesCount 5, items 5 and 6 are hidden.
        if (StageItem* item = spawnedStages_[i].Get()) {
            item->Hide();
        }
    }
    // New items join the row behind both level labels, so the next level's label has to be moved
    // to the end again.
    if (LevelItem* next = nextLevelItem.Get()) {
        next->transform().SetAsLastSibling();
    }
    if (StageItem* current = Item(data.StageNumber, "the current")) {
        current->SetCurrent();
    }
}

// StageNumber is the stage just finished. With 3 stages, finishing 1 completes item 1 and makes
// item 2 current; finishing 2 completes item 2 and has no next, as 3 < 3 is false.
void StageBar::UpdateData(const GameScreenWindowData& data) {
    if (StageItem* done = Item(data.StageNumber, "the completed")) {
        done->SetCompleted();
    }
    if (data.StageNumber + 1 < data.StagesCount) {
        if (StageItem* next = Item(data.StageNumber + 1, "the next")) {
            next->SetCurrent();
        }
    }
}

// ---- looks

namespace {

const engine::Color kSlot = engine::Color::FromBytes(40, 34, 56, 220);
const engine::Color kFill = engine::Color::FromBytes(255, 196, 40);
const engine::Color kLevel = engine::Color::FromBytes(250, 244, 228);
constexpr float kItemWidth = 150;
constexpr float kSlotShare = 0.42f;  // of the item's height
constexpr float kLevelSize = 96;

engine::ui::Image& Rounded(engine::GameObject& object, engine::Color color) {
    auto& image = object.AddComponent<engine::ui::Image>("builtin/rounded");
    image.SetType(engine::ui::ImageType::Sliced);
    image.SetColor(color);
    // The pieces of the bar are only for show and must not catch touches.
    image.SetRaycastTarget(false);
    return image;
}

LevelItem& MakeLevelItem(engine::Transform& parent, const std::string& name) {
    engine::GameObject& object = engine::ui::CreateUiObject(name, parent);
    engine::ui::AsRect(object.transform())->SetSizeDelta({kLevelSize, kLevelSize});
    Rounded(object, kLevel);
    auto& item = object.AddComponent<LevelItem>();
    engine::GameObject& label = engine::ui::CreateUiObject("Text", object.transform(), {0, 0}, {1, 1});
    auto& text = label.AddComponent<engine::ui::Text>("1");
    text.SetFontSize(52);
    text.SetColor(engine::Color::FromBytes(60, 44, 30));
    text.SetAlignment(engine::ui::TextAnchor::MiddleCenter);
    text.SetRaycastTarget(false);
    item.levelText = &text;
    return item;
}

}  // namespace

// Returns a function that builds a fresh item per call; SpawnItem needs the StageItem component on
// the returned top object.
engine::Recipe MakeStageItemRecipe() {
    return [](engine::Scene& scene, engine::Transform* parent) -> engine::GameObject& {
        // As tall as the level labels, so the row's top-pinned layout keeps the slots on its middle line.
        engine::GameObject& object = engine::ui::CreateUiObject(scene, "StageItem", parent);
        engine::ui::AsRect(object.transform())->SetSizeDelta({kItemWidth, kLevelSize});
        auto& item = object.AddComponent<StageItem>();
        // Centred band of the item's height: anchors 0.29 to 0.71 of 96 units, about 40.3 high.
        engine::GameObject& slot = engine::ui::CreateUiObject(
            "Slot", object.transform(), {0.0f, 0.5f - kSlotShare * 0.5f}, {1.0f, 0.5f + kSlotShare * 0.5f});
        Rounded(slot, kSlot);
        // The fill grows from the slot's left edge.
        engine::GameObject& fill = engine::ui::CreateUiObject("Fill", slot.transform());
        auto* rect = engine::ui::AsRect(fill.transform());
        // Both anchors and the pivot sit at the left middle, so the size delta is the fill's real
        // size and added width extends to the right.
        rect->SetAnchors({0, 0.5f}, {0, 0.5f});
        rect->SetPivot({0, 0.5f});
        rect->SetAnchoredPosition({0, 0});
        Rounded(fill, kFill);
        const float height = kLevelSize * kSlotShare;
        item.fillTransform = rect;
        // The three sizes are 150, 75 and 0 wide at the slot's height of about 40.3, so only the
        // width changes between states.
        item.fullSize = {kItemWidth, height};
        item.currentSize = {kItemWidth * 0.5f, height};
        item.emptySize = {0, height};
        rect->SetSizeDelta(item.emptySize);
        return object;
    };
}

StageBar& BuildStageBar(engine::Transform& parent, engine::TweenManager* tweens) {
    // The scaled target spans the top; the row inside it is centred and as wide as what it holds.
    engine::GameObject& target = engine::ui::CreateUiObject("StageBar", parent, {0.0f, 0.79f}, {1.0f, 0.86f});
    engine::GameObject& row = engine::ui::CreateUiObject("Row", target.transform());
    auto* rowRect = engine::ui::AsRect(row.transform());
    rowRect->SetAnchorMin({0.5f, 0.5f});
    rowRect->SetAnchorMax({0.5f, 0.5f});
    rowRect->SetPivot({0.5f, 0.5f});
    // The width starts at 0 because the layout fits it to the content: 5 stages give 2 * 96 + 5 *
    // 150 + 6 * 14 = 1026.
    rowRect->SetSizeDelta({0, kLevelSize});
    auto& layout = row.AddComponent<engine::ui::LayoutGroup>(engine::ui::LayoutAxis::Horizontal);
    layout.SetSpacing({14, 0});
    layout.SetFitContent(true);
    LevelItem& current = MakeLevelItem(row.transform(), "CurrentLevel");
    LevelItem& next = MakeLevelItem(row.transform(), "NextLevel");

    auto& bar = target.AddComponent<StageBar>();
    if (tweens != nullptr) {
        bar.Construct(*tweens);
    }
    bar.targetTransform = engine::ui::AsRect(target.transform());
    bar.stageItemPrefab = MakeStageItemRecipe();
    bar.currentLevelItem = &current;
    bar.nextLevelItem = &next;
    bar.stageParent = rowRect;
    // Awake does nothing while targetTransform is unset, so the zero scale is set here as well.
    bar.targetTransform.Get()->SetLocalScale(engine::Vector3::Zero());
    return bar;
}

}  // namespace fw::screens
