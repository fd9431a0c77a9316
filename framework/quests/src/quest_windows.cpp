/*
 * Builds and runs the daily quest window and the achievements window. The builders create the
 * widgets in code; Construct then stores the commands and fills an ItemPool with ready-made items.
 * ShowWithData returns the old items to the pool, spawns one per entry down the scroll column and
 * draws it. A click on an item's claim button goes to the claim command, after which the item
 * redraws its own state. Construct must come before ShowWithData, which otherwise logs an error
 * and returns. Widgets are held by weak references, and the drawing helpers skip those that are
 * gone.
 */
#include <fw/quests/quest_windows.h>

#include <fw/app/tasks/date_time_extensions.h>
#include <fw/app/tasks/engine_extensions.h>

#include <engine/core/game_object.h>
#include <engine/core/scene.h>
#include <engine/log.h>
#include <engine/ui/ui_system.h>

#include <algorithm>
#include <limits>

namespace fw::quests {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Transform;
using engine::ui::RectTransform;

constexpr Color kPanel{0.97f, 0.95f, 0.90f, 1.0f};
constexpr Color kInk{0.18f, 0.16f, 0.14f, 1.0f};
constexpr Color kGreen{0.30f, 0.75f, 0.35f, 1.0f};
constexpr Color kGrey{0.70f, 0.70f, 0.70f, 1.0f};
constexpr Color kGold{0.98f, 0.78f, 0.18f, 1.0f};
constexpr Color kKeyBlue{0.40f, 0.78f, 0.95f, 1.0f};
// Height plus gap, 206, is the step from one item to the next. PlaceInColumn and FitColumn both
// use it and have to agree, or the last items would fall outside the scroll content.
constexpr float kItemHeight = 190.0f;
constexpr float kItemGap = 16.0f;

engine::ui::Image& Slice(engine::ui::Image& image) {
    image.SetType(engine::ui::ImageType::Sliced);
    return image;
}

RectTransform& RectOf(GameObject& object) {
    return static_cast<RectTransform&>(object.transform());
}

// A child placed by pixels from the parent's top-left corner.
GameObject& Place(Transform& parent, const std::string& name, float x, float y, float w, float h) {
    GameObject& object = engine::ui::CreateUiObject(name, parent);
    RectTransform& rect = RectOf(object);
    rect.SetAnchors({0, 1}, {0, 1});
    rect.SetPivot({0, 1});
    rect.SetSizeDelta({w, h});
    // Callers count y downwards from the top, while the layout counts upwards, hence the sign: y
    // 110 is stored as -110.
    rect.SetAnchoredPosition({x, -y});
    return object;
}

GameObject& Box(Transform& parent, const std::string& name, float x, float y, float w, float h, Color color,
                const char* sprite = "builtin/rounded") {
    GameObject& object = Place(parent, name, x, y, w, h);
    auto& image = object.AddComponent<engine::ui::Image>(sprite);
    image.SetColor(color);
    // Sliced, so rounded corners keep their radius on long shapes.
    image.SetType(engine::ui::ImageType::Sliced);
    // Boxes are decoration and may lie over or beside a button, so they must not catch its
    // touches.
    image.SetRaycastTarget(false);
    return object;
}

engine::ui::Text& Label(Transform& parent, const std::string& name, float x, float y, float w, float h,
                        int size, Color color = kInk,
                        engine::ui::TextAnchor anchor = engine::ui::TextAnchor::MiddleLeft) {
    auto& text = Place(parent, name, x, y, w, h).AddComponent<engine::ui::Text>();
    text.SetFontSize(size);
    text.SetColor(color);
    text.SetAlignment(anchor);
    text.SetRaycastTarget(false);
    return text;
}

engine::ui::Button& MakeButton(Transform& parent, const std::string& name, const std::string& caption,
                               float x, float y, float w, float h, Color color) {
    GameObject& object = Place(parent, name, x, y, w, h);
    auto& image = object.AddComponent<engine::ui::Image>("builtin/rounded");
    image.SetColor(color);
    image.SetType(engine::ui::ImageType::Sliced);
    // The image on this same object stays a raycast target, unlike those made by Box, so the
    // button has an area to be touched.
    auto& button = object.AddComponent<engine::ui::Button>();
    auto& text = engine::ui::CreateUiObject(name + "Text", object.transform(), {0, 0}, {1, 1})
                     .AddComponent<engine::ui::Text>(caption);
    // The caption scales with the button: a height of 70 gives size 28, a height of 100 gives 40.
    text.SetFontSize(static_cast<int>(h * 0.4f));
    text.SetColor(Color::White());
    text.SetAlignment(engine::ui::TextAnchor::MiddleCenter);
    text.SetRaycastTarget(false);
    return button;
}

// Makes a progress bar of three layers: the frame, the fill above it and the label on top. The
// frame's rectangle is handed over as Original and the fill's as Filler, which are what the
// progress component works with.
hud::MaskableProgress& Bar(Transform& parent, const std::string& name, float x, float y, float w, float h,
                           Color fill) {
    GameObject& frame = Box(parent, name, x, y, w, h, Color(0.85f, 0.83f, 0.80f, 1.0f));
    auto& bar = frame.AddComponent<hud::MaskableProgress>();
    bar.Original = &RectOf(frame);
    GameObject& filler = engine::ui::CreateUiObject(name + "Fill", frame.transform());
    RectTransform& fillRect = RectOf(filler);
    fillRect.SetAnchors({0, 0.5f}, {0, 0.5f});
    fillRect.SetPivot({0, 0.5f});
    // The fill starts with no width, so a bar that has not been drawn yet looks empty.
    fillRect.SetSizeDelta({0, h});
    // The anchored position follows the local one: set it last so the fill starts at the frame's left edge.
    fillRect.SetAnchoredPosition({0, 0});
    auto& fillImage = filler.AddComponent<engine::ui::Image>("builtin/rounded");
    fillImage.SetColor(fill);
    fillImage.SetType(engine::ui::ImageType::Sliced);
    bar.Filler = &fillRect;
    auto& label = engine::ui::CreateUiObject(name + "Label", frame.transform(), {0, 0}, {1, 1})
                      .AddComponent<engine::ui::Text>();
    label.SetFontSize(static_cast<int>(h * 0.7f));
    label.SetColor(kInk);
    label.SetAlignment(engine::ui::TextAnchor::MiddleCenter);
    label.SetRaycastTarget(false);
    bar.ScoreLabel = &label;
    return bar;
}

// Does nothing when the label was never set or has been destroyed, so callers need no check of
// their own.
void SetText(const engine::WeakRef<engine::ui::Text>& text, const std::string& value) {
    if (engine::ui::Text* t = text.Get()) {
        t->SetText(value);
    }
}

void DrawBar(const engine::WeakRef<hud::MaskableProgress>& bar, float fill, const std::string& label) {
    if (hud::MaskableProgress* b = bar.Get()) {
        b->DrawProgress(fill);
        b->DrawLabel(label);
    }
}

// Not clamped: 3 of 4 gives 0.75 and 15 of 10 gives 1.5. A target of zero or less counts as
// reached, which also avoids the division.
float Ratio(std::int32_t progress, std::int32_t target) {
    return target > 0 ? static_cast<float>(progress) / static_cast<float>(target) : 1.0f;
}

// For references to components, where SetShown takes objects. It switches the component's whole
// object, children included.
template <class Part>
void SetShownPart(const engine::WeakRef<Part>& part, bool on) {
    if (Part* p = part.Get()) {
        p->gameObject().SetActive(on);
    }
}

// A missing button gives an empty connection instead of an error, which suits optional buttons.
// The caller has to keep the result, since a scoped connection ends when it is dropped.
engine::ScopedConnection OnClick(const engine::WeakRef<engine::ui::Button>& button,
                                 std::function<void()> handler) {
    if (engine::ui::Button* b = button.Get()) {
        return b->OnClick().Connect(std::move(handler));
    }
    return {};
}

// The pool group of the scene the window lives in (found or made), shared by both windows.
Transform& PoolGroup(engine::Component& owner) {
    engine::Scene& scene = owner.gameObject().GetScene();
    // Found by name among the scene's root objects, so the second window to ask gets the group
    // that the first one made.
    for (GameObject* root : scene.GetRootGameObjects()) {
        if (root->Name() == "ObjectPool") {
            return root->transform();
        }
    }
    GameObject& group = scene.CreateGameObject("ObjectPool");
    return group.transform();
}

// The scroll content: a top-anchored column whose height fits `count` items.
RectTransform* ScrollContent(const engine::WeakRef<engine::ui::ScrollRect>& rect) {
    engine::ui::ScrollRect* scroll = rect.Get();
    // Null when the scroll area is gone or has no content; both windows check for that before
    // drawing.
    return scroll != nullptr ? scroll->Content() : nullptr;
}

void PlaceInColumn(RectTransform& item, int index) {
    item.SetAnchors({0.5f, 1}, {0.5f, 1});
    item.SetPivot({0.5f, 1});
    // Index 0 sits at the top and index 2 at -412, two steps of 206 further down.
    item.SetAnchoredPosition({0, -static_cast<float>(index) * (kItemHeight + kItemGap)});
}

void FitColumn(RectTransform& content, std::size_t count) {
    const engine::Vector2 size = content.SizeDelta();
    // Only the height changes. Three items give 618, which includes a gap below the last one; no
    // items give zero.
    content.SetSizeDelta({size.x, static_cast<float>(count) * (kItemHeight + kItemGap)});
}

// A reward's icon in its currency's colour: a key reward must not read as coins.
void TintRewardIcon(const engine::WeakRef<GameObject>& icon, const RewardData& reward) {
    GameObject* object = icon.Get();
    engine::ui::Image* image = object != nullptr ? object->GetComponent<engine::ui::Image>() : nullptr;
    if (image != nullptr) {
        // "keys" gets blue and everything else gold; the config check accepts just "coins" and
        // "keys".
        image->SetColor(reward.Type == "keys" ? kKeyBlue : kGold);
    }
}

// The pooling loop of both windows: one pooled item per entry, down the column of `content`, each drawn by
// `draw(item, entry, index)`; the column fits them and starts at its top. The caller has despawned the
// items it showed before.
template <class T, class Entries, class DrawItem>
void FillColumn(ItemPool<T>& pool, RectTransform& content, const Entries& entries, DrawItem&& draw) {
    // Spawn appends to the pool's active list, so with the earlier items despawned, an entry's
    // index is also its place in that list. The achievements window relies on this to find the
    // item it scrolls to.
    int index = 0;
    for (const auto& entry : entries) {
        T& item = pool.Spawn(content);
        PlaceInColumn(static_cast<RectTransform&>(item.transform()), index);
        draw(item, entry, index);
        ++index;
    }
    FitColumn(content, entries.size());
    // Back to the top after a refill, since the old offset may lie beyond a column that is now
    // shorter.
    content.SetAnchoredPosition({0, 0});
}

// The items a window shows now, in order (those destroyed with their scene left out).
template <class T>
std::vector<T*> LiveItems(const ItemPool<T>& pool) {
    std::vector<T*> items;
    for (const auto& ref : pool.Active()) {
        if (T* item = ref.Get()) {
            items.push_back(item);
        }
    }
    return items;
}

// The toolkit has no mask: an item not wholly inside the viewport is hidden, so a scrolled list never draws
// over the window's title or outside its panel.
template <class T>
void ClipToViewport(const engine::WeakRef<engine::ui::ScrollRect>& rect, const ItemPool<T>& pool) {
    engine::ui::ScrollRect* scroll = rect.Get();
    RectTransform* viewport = scroll != nullptr ? scroll->Viewport() : nullptr;
    if (viewport == nullptr) {
        return;
    }
    const engine::Rect view = viewport->ScreenRect();
    // Hidden items are measured too, so one that scrolls back into view is switched on again.
    for (const auto& ref : pool.Active()) {
        T* item = ref.Get();
        if (item == nullptr) {
            continue;
        }
        const engine::Rect r = static_cast<const RectTransform&>(item->transform()).ScreenRect();
        // The half unit of tolerance keeps rounding from hiding an item that lies exactly along
        // the viewport's edge.
        const bool inside = r.y >= view.y - 0.5f && r.YMax() <= view.YMax() + 0.5f;
        // Switched only on a change, because this runs every frame while the window is open.
        if (item->gameObject().ActiveSelf() != inside) {
            item->gameObject().SetActive(inside);
        }
    }
}

DailyQuestItem& MakeDailyItem(Transform& parent) {
    GameObject& root = Place(parent, "DailyItem", 0, 0, 900, kItemHeight);
    Slice(root.AddComponent<engine::ui::Image>("builtin/rounded")).SetColor(Color::White());
    auto& item = root.AddComponent<DailyQuestItem>();
    Transform& t = root.transform();
    // Made before the other parts so that it lies beneath them. It covers the white base once the
    // reward is claimed.
    item._disableBackground =
        &Box(t, "DisableBackground", 0, 0, 900, kItemHeight, Color(0.88f, 0.88f, 0.88f, 1));
    item._description = &Label(t, "Description", 30, 20, 600, 60, 40);
    // The live part and its grey twin share one place here and in the pairs below. The item shows
    // one of the two, so moving one means moving the other.
    item._maskableProgress = &Bar(t, "Progress", 30, 110, 560, 48, kGreen);
    item._disableProgress = &Bar(t, "DisableProgress", 30, 110, 560, 48, kGrey);
    item._enableCoinIcon = &Box(t, "CoinIcon", 630, 30, 56, 56, kGold, "builtin/round");
    item._disableCoinIcon = &Box(t, "DisableCoinIcon", 630, 30, 56, 56, kGrey, "builtin/round");
    item._rewardLabel = &Label(t, "Reward", 700, 30, 170, 56, 44);
    item._claimButton = &MakeButton(t, "Claim", "CLAIM", 630, 100, 240, 70, kGreen);
    item._disableClaimButton = &MakeButton(t, "DisableClaim", "CLAIM", 630, 100, 240, 70, kGrey).gameObject();
    // Centred on the spot of the claim button: 710 + 40 equals 630 + 120, and 95 + 40 equals 100 +
    // 35. It replaces the button once the reward is taken.
    item._checkRoot = &Box(t, "Check", 710, 95, 80, 80, kGreen, "builtin/round");
    return item;
}

// Uses the same measurements as the daily item, because both go through the same column code with
// one fixed height.
AchievementItem& MakeAchievementItem(Transform& parent) {
    GameObject& root = Place(parent, "AchievementItem", 0, 0, 900, kItemHeight);
    Slice(root.AddComponent<engine::ui::Image>("builtin/rounded")).SetColor(Color::White());
    auto& item = root.AddComponent<AchievementItem>();
    Transform& t = root.transform();
    item._disabledBackground =
        &Box(t, "DisabledBackground", 0, 0, 900, kItemHeight, Color(0.88f, 0.88f, 0.88f, 1));
    item._description = &Label(t, "Description", 30, 20, 600, 60, 40);
    item._maskableProgress = &Bar(t, "Progress", 30, 110, 560, 48, kGold);
    item._disabledProgress = &Bar(t, "DisabledProgress", 30, 110, 560, 48, kGrey);
    item._coinIcon = &Box(t, "CoinIcon", 630, 30, 56, 56, kGold, "builtin/round");
    item._disabledCoinIcon = &Box(t, "DisabledCoinIcon", 630, 30, 56, 56, kGrey, "builtin/round");
    item._rewardLabel = &Label(t, "Reward", 700, 30, 170, 56, 44);
    item._claimButton = &MakeButton(t, "Claim", "CLAIM", 630, 100, 240, 70, kGreen);
    item._disabledClaimButton =
        &MakeButton(t, "DisabledClaim", "CLAIM", 630, 100, 240, 70, kGrey).gameObject();
    // Takes the place of both claim buttons when the last stage is done; Draw makes sure they are
    // not shown together.
    item._completeAchievementRoot = &Box(t, "Complete", 710, 95, 80, 80, kGold, "builtin/round");
    return item;
}

// The shared frame of both windows: a dimmed full screen, a panel, a title, a back button and a scroll area.
struct Frame {
    // Plain pointers to objects the scene holds, used by the builders right after creation. The
    // windows keep them as weak references instead.
    GameObject* root;
    Transform* panel;
    engine::ui::ScrollRect* scroll;
    engine::ui::Button* back;
};

Frame BuildFrame(GameObject& owner, const std::string& title, float listTop) {
    GameObject& root = engine::ui::CreateUiObject("Root", owner.transform(), {0, 0}, {1, 1});
    // Left as a raycast target, so a touch beside the panel lands on the dimmed screen and not on
    // the buttons beneath it.
    root.AddComponent<engine::ui::Image>("builtin/white").SetColor(Color(0, 0, 0, 0.55f));
    GameObject& panel =
        engine::ui::CreateUiObject("Panel", root.transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {980, 1600});
    Slice(panel.AddComponent<engine::ui::Image>("builtin/rounded")).SetColor(kPanel);
    Transform& p = panel.transform();
    Label(p, "Title", 40, 30, 700, 90, 64, kInk).SetText(title);
    engine::ui::Button& back = MakeButton(p, "Back", "X", 840, 30, 100, 100, Color(0.85f, 0.30f, 0.25f, 1));

    // The viewport fills the scroll area, so it sits at the area's origin and a child's place in the content
    // alone says how far to scroll to it.
    GameObject& area = Place(p, "Scroll", 40, listTop, 900, 1560 - listTop);
    RectOf(area).SetPivot({0.5f, 0.5f});
    // With the pivot moved to the centre, the position has to name the centre as well. For a list
    // top of 430 that is 490 across and 995 down, which covers the same rectangle that Place had
    // set.
    RectOf(area).SetAnchoredPosition({40 + 450, -(listTop + (1560 - listTop) / 2)});
    auto& scroll = area.AddComponent<engine::ui::ScrollRect>();
    GameObject& viewport = engine::ui::CreateUiObject("Viewport", area.transform(), {0, 0}, {1, 1});
    viewport.AddComponent<engine::ui::Image>("builtin/white").SetColor(Color(1, 1, 1, 0.0f));
    GameObject& content = engine::ui::CreateUiObject("Content", viewport.transform());
    RectTransform& contentRect = RectOf(content);
    contentRect.SetAnchors({0.5f, 1}, {0.5f, 1});
    contentRect.SetPivot({0.5f, 1});
    // The height is left at zero for FitColumn, which sets it on each fill.
    contentRect.SetSizeDelta({900, 0});
    scroll.SetViewport(&RectOf(viewport));
    scroll.SetContent(&contentRect);
    return {&root, &p, &scroll, &back};
}

}  // namespace

std::string FormatProgress(std::int32_t progress, std::int32_t target) {
    // The shown progress stays between 0 and the target, so 12 of 10 reads "10/10". The inner max
    // keeps the upper bound from dropping below the lower one, which std::clamp does not allow.
    const std::int32_t shown = std::clamp(progress, std::int32_t{0}, std::max(target, std::int32_t{0}));
    return std::to_string(shown) + "/" + std::to_string(target);
}

std::string FormatCountdown(std::int64_t secondsLeft) {
    // Limited before it is narrowed to 32 bits: a moment already past gives 0, and a very large
    // value stops at the 32-bit maximum instead of wrapping to some other time.
    const std::int64_t clamped =
        std::clamp<std::int64_t>(secondsLeft, 0, std::numeric_limits<std::int32_t>::max());
    return app::DateTimeExtensions::ToHhMmSs(static_cast<std::int32_t>(clamped));
}

void SetShown(const engine::WeakRef<engine::GameObject>& object, bool on) {
    if (engine::GameObject* o = object.Get()) {
        o->SetActive(on);
    }
}

// ---- pool
// ----------------------------------------------------------------------------------------------------

template <class T>
void ItemPool<T>::Setup(engine::Transform& group, Maker make, std::size_t initialSize) {
    // The group is the parent of items that are not on show. The maker is called during this very
    // call, so whatever it uses must be set beforehand.
    group_ = &group.gameObject();
    make_ = std::move(make);
    items_.reserve(initialSize);
    free_.reserve(initialSize);
    active_.reserve(initialSize);
    for (std::size_t i = 0; i < initialSize; ++i) {
        free_.push_back(Add());
    }
    // Handed out in creation order.
    std::reverse(free_.begin(), free_.end());
}

// Makes one inactive item under the group, which must still exist. The item is not put on the free
// list here: Setup does that itself, while Spawn uses the new item directly.
template <class T>
T& ItemPool<T>::Add() {
    engine::GameObject* group = group_.Get();
    T& item = make_(group->transform());
    item.gameObject().SetActive(false);
    items_.push_back(&item);
    return item;
}

template <class T>
T& ItemPool<T>::Spawn(engine::Transform& parent) {
    T* item = nullptr;
    // References to items destroyed meanwhile are thrown away until a live one turns up.
    while (item == nullptr && !free_.empty()) {
        item = free_.back().Get();
        free_.pop_back();
    }
    if (item == nullptr) {
        // An empty free list makes the pool grow, so the initial size is a head start and not a
        // limit.
        item = &Add();
    }
    item->transform().SetParent(&parent, false);
    item->gameObject().SetActive(true);
    // The order of spawning is the order of the active list, which Items and the scroll to a ready
    // achievement depend on.
    active_.push_back(item);
    return *item;
}

template <class T>
void ItemPool<T>::DespawnAll() {
    engine::GameObject* group = group_.Get();
    for (auto& ref : active_) {
        if (T* item = ref.Get()) {
            item->gameObject().SetActive(false);
            if (group != nullptr) {
                item->transform().SetParent(&group->transform(), false);
            }
            // Returned in shown order but taken from the back, so after A, B and C the next spawn
            // gives C. An item therefore meets a different entry each time, and its Draw must set
            // every part that depends on the entry. Destroyed items are not returned.
            free_.push_back(ref);
        }
    }
    active_.clear();
}

// The template bodies stand in this source file, so other sources can link only the types
// instantiated here. A new item type needs its own line.
template class ItemPool<DailyQuestItem>;
template class ItemPool<AchievementItem>;

// ---- base window
// -----------------------------------------------------------------------------------------------

void BaseWindow::Play(const char* state) {
    engine::Animator* animator = Animator.Get();
    // A window without an animator is normal and passes quietly; the builders below set none. A
    // missing clip is logged, and the window still opens and closes.
    if (animator == nullptr) {
        return;
    }
    const engine::AnimatorState* found =
        animator->Controller() != nullptr ? animator->Controller()->FindState(state) : nullptr;
    if (found == nullptr || found->clip == nullptr) {
        engine::log::Info(std::string("Not found clip : ") + state +
                          " in animator : " + animator->gameObject().Name());
        return;
    }
    animator->Play(state);
}

void BaseWindow::Show() {
    SetShown(Root, true);
    Play("Appear");
}

void BaseWindow::Hide() {
    Play("Disappear");
    SetShown(Root, false);
}

bool BaseWindow::IsShown() const {
    engine::GameObject* root = Root.Get();
    // False once the root is destroyed, and also while a parent is switched off.
    return root != nullptr && root->ActiveInHierarchy();
}

// ---- daily quests
// ----------------------------------------------------------------------------------------------

void DailyQuestItem::Construct(IClaimCommand& claim, const DailyQuestsConfig& config) {
    // Called once when the pool makes the item, not on each draw. The handler therefore reads the
    // data of the latest Draw when the click comes.
    claim_ = &claim;
    config_ = &config;
    click_ = OnClick(_claimButton, [this] { Claim(); });
}

void DailyQuestItem::Draw(const QuestItemData& itemData) {
    // A copy is kept because Claim needs it later, when the window's data may no longer exist.
    _questItemData = itemData;
    SetText(_description, itemData.Description);
    SetText(_rewardLabel, std::to_string(itemData.Reward.Amount));
    TintRewardIcon(_enableCoinIcon, itemData.Reward);
    const std::string label = FormatProgress(itemData.Progress, itemData.Target);
    const float fill = Ratio(itemData.Progress, itemData.Target);
    DrawBar(_maskableProgress, fill, label);
    DrawBar(_disableProgress, fill, label);
    // The order matters: for an unclaimed task SetViewState turns on both claim buttons, and
    // CheckButtons then leaves just the fitting one.
    SetViewState(itemData.IsGettingReward);
    CheckButtons(itemData.IsGettingReward, itemData.Progress, itemData.Target);
}

void DailyQuestItem::SetViewState(bool disabled) {
    SetShown(_disableBackground, disabled);
    SetShown(_checkRoot, disabled);
    SetShown(_disableCoinIcon, disabled);
    SetShownPart(_disableProgress, disabled);
    SetShownPart(_claimButton, !disabled);
    SetShown(_disableClaimButton, !disabled);
    SetShown(_enableCoinIcon, !disabled);
    SetShownPart(_maskableProgress, !disabled);
}

// Shows one of three: the check mark once claimed, the live button when the target is reached, or
// the grey one before that. At 3 of 5 the button is grey, at 5 of 5 it is live.
void DailyQuestItem::CheckButtons(bool claimed, std::int32_t progress, std::int32_t target) {
    SetShown(_checkRoot, claimed);
    SetShownPart(_claimButton, !claimed && progress >= target);
    SetShown(_disableClaimButton, !claimed && progress < target);
}

void DailyQuestItem::Claim() {
    const QuestItemData& d = _questItemData;
    // Also stops a second click from paying twice, since the claimed flag is set further down.
    if (claim_ == nullptr || config_ == nullptr || d.IsGettingReward || d.Progress < d.Target) {
        return;
    }
    // The item's data holds the id and what is drawn, while the command takes the full task, so it
    // is looked up again. An unknown id is logged and nothing is paid.
    const TaskData* task = config_->FindTaskById(d.QuestId);
    if (task == nullptr) {
        engine::log::Error("Not found data from daily task : " + std::to_string(d.QuestId));
        return;
    }
    claim_->Execute(*task, _enableCoinIcon.Get(), _enableCoinIcon.Get());
    _questItemData.IsGettingReward = true;
    // The item shows itself as claimed at once, without waiting for the window to be redrawn.
    SetViewState(true);
    CheckButtons(true, d.Progress, d.Target);
}

void ExtraRewardContainer::Wire() {
    // Done by the window's Construct, since the button reference is only filled in after the
    // component has been added.
    click_ = OnClick(_claimExtraButton, [this] { Claim(); });
}

void ExtraRewardContainer::DrawContainer(const RewardData& reward, std::int32_t progress, std::int32_t target,
                                         bool claimed) {
    _extraReward = reward;
    // Kept for Claim, which checks them again at the moment of the click.
    _progress = progress;
    _target = target;
    SetText(_rewardValue, std::to_string(reward.Amount));
    SetText(_rewardDisableValue, std::to_string(reward.Amount));
    TintRewardIcon(_enableCoins, reward);
    const std::string label = FormatProgress(progress, target);
    DrawBar(_maskableProgress, Ratio(progress, target), label);
    DrawBar(_disableProgress, Ratio(progress, target), label);
    SetupComponentState(claimed, progress, target);
}

// Covers three states: collected, ready and still in progress. With 2 of 3 missions done the live
// parts and the grey button show; at 3 of 3 the live button takes over; once collected, the grey
// parts and the check mark remain.
void ExtraRewardContainer::SetupComponentState(bool claimed, std::int32_t progress, std::int32_t target) {
    claimed_ = claimed;
    for (auto* part : {&_disableBackground, &_checkMark, &_disableCoins, &_disableHeader}) {
        SetShown(*part, claimed);
    }
    SetShownPart(_disableProgress, claimed);
    SetShownPart(_rewardDisableValue, claimed);
    for (auto* part : {&_enableCoins, &_enableHeader}) {
        SetShown(*part, !claimed);
    }
    SetShownPart(_maskableProgress, !claimed);
    SetShownPart(_rewardValue, !claimed);
    SetShown(_checkMark, claimed);
    SetShownPart(_claimExtraButton, !claimed && progress >= target);
    SetShown(_claimExtraDisableButton, !claimed && progress < target);
}

void ExtraRewardContainer::Claim() {
    if (claimed_ || _progress < _target) {
        return;
    }
    // The container does not know the command. It raises the reward, and the window's handler pays
    // it out, after which the container turns to its collected state.
    claimExtraReward_.Raise(_extraReward);
    SetupComponentState(true, _progress, _target);
}

void DailyQuestWindow::Construct(IClaimCommand& claim, IClaimExtraRewardCommand& claimExtra,
                                 const DailyQuestsConfig& config, IQuestClock& clock) {
    claim_ = &claim;
    claimExtra_ = &claimExtra;
    config_ = &config;
    clock_ = &clock;
    // The pointers above must be set first: Setup makes items right away, and the maker hands
    // *claim_ and *config_ to each of them.
    pool_.Setup(
        PoolGroup(*this),
        [this](Transform& parent) -> DailyQuestItem& {
            DailyQuestItem& item = MakeDailyItem(parent);
            item.Construct(*claim_, *config_);
            return item;
        },
        kDailyItemPoolSize);
    // Old subscriptions are dropped before new ones are made, so one click does not run its
    // handler twice.
    connections_.clear();
    connections_.push_back(OnClick(_backButton, [this] { Close(); }));
    // BuildDailyQuestWindow leaves this button null, in which case the connection is empty.
    connections_.push_back(OnClick(_missionsResetButton, [] {}));
    if (ExtraRewardContainer* extra = _extraRewardContainer.Get()) {
        extra->Wire();
        connections_.push_back(extra->ClaimExtraReward().Connect([this](const RewardData& reward) {
            // Looked up on each claim and not captured, so an icon destroyed meanwhile gives null
            // and not a dangling pointer.
            engine::GameObject* anchor = _currentMoneyIcon.Get();
            claimExtra_->Execute(reward, anchor, anchor);
        }));
    }
}

void DailyQuestWindow::Draw(const DailyQuestWindowData& data) {
    _refreshTime = data.RefreshTime;
    // The remaining time is never negative, so -1 matches nothing and the next DrawTimer is sure
    // to write the label.
    shownSeconds_ = -1;
    if (ExtraRewardContainer* extra = _extraRewardContainer.Get()) {
        // The bonus counts finished missions against the number of listed ones, so its target
        // follows the list and is not set separately.
        extra->DrawContainer(data.ExtraReward, data.CompletedQuests,
                             static_cast<std::int32_t>(data.QuestItems.size()), data.GettingExtraReward);
    }
    RectTransform* content = ScrollContent(_tasksRect);
    if (content == nullptr) {
        engine::log::Error("Daily quest window: no scroll content for the tasks");
        return;
    }
    FillColumn(pool_, *content, data.QuestItems,
               [](DailyQuestItem& item, const QuestItemData& itemData, int) { item.Draw(itemData); });
    // Drawn at once, so the window does not show the old time until its next Update.
    DrawTimer();
}

void DailyQuestWindow::ShowWithData(const DailyQuestWindowData& data) {
    if (claim_ == nullptr) {
        engine::log::Error("Daily quest window shown before it was constructed");
        return;
    }
    // Items on show go back first; FillColumn would otherwise add the new ones on top of them.
    pool_.DespawnAll();
    Draw(data);
    _isOpened = true;
    Show();
}

// Redraws without opening: neither the root nor _isOpened changes. The refill also takes the list
// back to its top.
void DailyQuestWindow::UpdateWindowData(const DailyQuestWindowData& data) {
    if (claim_ == nullptr) {
        return;
    }
    pool_.DespawnAll();
    Draw(data);
}

void DailyQuestWindow::Close() {
    // Stops the timer and the clipping, which run only while this is set.
    _isOpened = false;
    Hide();
    pool_.DespawnAll();
}

std::vector<DailyQuestItem*> DailyQuestWindow::Items() const {
    return LiveItems(pool_);
}

void DailyQuestWindow::DrawTimer() {
    if (clock_ == nullptr) {
        return;
    }
    // Stays at zero once the refresh time has passed: with a refresh at 1000, a clock of 940
    // leaves 60 and one of 1010 leaves 0.
    const std::int64_t left = std::max<std::int64_t>(0, _refreshTime - clock_->NowUnixSeconds());
    // The label changes once a second; a frame in between writes nothing.
    if (left == shownSeconds_) {
        return;
    }
    shownSeconds_ = left;
    SetText(_timerLabel, FormatCountdown(left));
}

void DailyQuestWindow::Update() {
    if (_isOpened) {
        DrawTimer();
    }
}

void DailyQuestWindow::LateUpdate() {
    if (_isOpened) {
        // Repeated each frame, because scrolling changes which items fit without telling the
        // window.
        ClipToViewport(_tasksRect, pool_);
    }
}

// ---- achievements
// ----------------------------------------------------------------------------------------------

void AchievementItem::Construct(IClaimCommand& claim, IEventsLogger& events,
                                AchievementDataProvider& provider) {
    claim_ = &claim;
    events_ = &events;
    provider_ = &provider;
    click_ = OnClick(_claimButton, [this] { Claim(); });
}

// Sets the broad look only. Draw has the final word on the buttons and the badge, so it must set
// them after this call.
void AchievementItem::SetViewState(bool complete) {
    SetShown(_disabledBackground, complete);
    SetShownPart(_disabledProgress, complete);
    SetShown(_disabledClaimButton, complete);
    SetShown(_disabledCoinIcon, complete);
    SetShownPart(_claimButton, !complete);
    SetShown(_coinIcon, !complete);
    SetShownPart(_maskableProgress, !complete);
}

void AchievementItem::Draw(const AchievementData& data, const TaskData& cfg) {
    // Claim works from these copies, since the list passed to ShowWithData need not outlive that
    // call.
    _savedData = data;
    _cfgData = cfg;
    const auto stages = static_cast<std::int32_t>(cfg.ConditionData.size());
    const bool complete = data.Stage >= stages;
    // Once complete, the index stays on the last stage. With targets 10, 50 and 100, stage 1 and
    // value 20 show "20/50", a fill of 0.4; stage 3 uses index 2 and shows "100/100".
    const std::int32_t i = std::clamp(data.Stage, std::int32_t{0}, std::max(stages - 1, std::int32_t{0}));
    const std::int32_t target = stages > 0 ? cfg.ConditionData[static_cast<std::size_t>(i)].Value : 0;
    SetViewState(complete);
    SetText(_description, complete ? std::string("Completed") : cfg.Describe(target));
    if (complete) {
        DrawBar(_disabledProgress, 1.0f, FormatProgress(target, target));
    } else {
        DrawBar(_maskableProgress, Ratio(data.Value, target), FormatProgress(data.Value, target));
    }
    const bool hasReward = static_cast<std::size_t>(i) < cfg.RewardData.size();
    // A stage without a reward entry shows "0" and does not read past the end of the list.
    SetText(_rewardLabel,
            hasReward ? std::to_string(cfg.RewardData[static_cast<std::size_t>(i)].Amount) : "0");
    if (hasReward) {
        TintRewardIcon(_coinIcon, cfg.RewardData[static_cast<std::size_t>(i)]);
    }
    // A finished achievement shows the badge alone, so the grey button that SetViewState has just
    // turned on is switched off again.
    if (complete) {
        SetShown(_completeAchievementRoot, true);
        SetShownPart(_claimButton, false);
        SetShown(_disabledClaimButton, false);
    } else {
        const bool ready = data.Value >= target;
        SetShown(_completeAchievementRoot, false);
        SetShownPart(_claimButton, ready);
        SetShown(_disabledClaimButton, !ready);
    }
}

void AchievementItem::Claim() {
    if (claim_ == nullptr || provider_ == nullptr) {
        return;
    }
    const auto stages = static_cast<std::int32_t>(_cfgData.ConditionData.size());
    // The stage is compared first, which keeps a finished or stageless achievement from reading a
    // target beyond the end of the list.
    if (_savedData.Stage >= stages ||
        _savedData.Value < _cfgData.ConditionData[static_cast<std::size_t>(_savedData.Stage)].Value) {
        return;
    }
    engine::GameObject* anchor = _coinIcon.Get();
    // The command reports CompleteAchievement itself when the last stage is paid.
    claim_->Execute(_cfgData, anchor, anchor);
    // Read again after the payment, because the command may have moved the record to its next
    // stage. Without a record the old copy is drawn.
    const AchievementData* saved = provider_->TryGetAchievement(_cfgData.Id);
    // Draw gets the item's own members here and assigns them to themselves, so it must not clear
    // them before it has read its parameters.
    Draw(saved != nullptr ? *saved : _savedData, _cfgData);
}

void AchievementsWindow::Construct(IClaimCommand& claim, IEventsLogger& events,
                                   AchievementDataProvider& provider) {
    claim_ = &claim;
    events_ = &events;
    provider_ = &provider;
    // As in the daily window, the pointers are set first, because the maker uses them while the
    // pool is being filled.
    pool_.Setup(
        PoolGroup(*this),
        [this](Transform& parent) -> AchievementItem& {
            AchievementItem& item = MakeAchievementItem(parent);
            item.Construct(*claim_, *events_, *provider_);
            return item;
        },
        kAchievementItemPoolSize);
    back_ = OnClick(_backButton, [this] { Close(); });
}

void AchievementsWindow::ShowWithData(const std::vector<TaskData>& tasks) {
    RectTransform* content = ScrollContent(_achievementsRect);
    // Covers a window without commands as well as one whose scroll content is missing; in both
    // cases nothing is shown.
    if (claim_ == nullptr || content == nullptr) {
        engine::log::Error("Achievements window shown before it was constructed");
        return;
    }
    pool_.DespawnAll();
    _readyToGetRewardItems.clear();
    FillColumn(pool_, *content, tasks, [this](AchievementItem& item, const TaskData& task, int index) {
        const AchievementData* saved = provider_->TryGetAchievement(task.Id);
        // A task with no saved record is drawn from a default record and not skipped.
        const AchievementData record = saved != nullptr ? *saved : AchievementData{};
        item.Draw(record, task);
        const auto stage = static_cast<std::size_t>(std::max(record.Stage, std::int32_t{0}));
        // Ready means that the current stage exists and its target is met: with targets 10 and 50,
        // stage 1 is ready from a value of 50 on. Finished achievements drop out at the first
        // test.
        if (stage < task.ConditionData.size() && record.Value >= task.ConditionData[stage].Value) {
            _readyToGetRewardItems.push_back(index);
        }
    });
    Show();
    scrolledTo_ = -1;
    content->SetAnchoredPosition({0, 0});
    if (!_readyToGetRewardItems.empty()) {
        // The list opens at the first achievement with a reward waiting. If items 2 and 5 are
        // ready, it scrolls to 2 and 5 stays in the list.
        scrolledTo_ = _readyToGetRewardItems.front();
        _readyToGetRewardItems.erase(_readyToGetRewardItems.begin());
        // The index fits the active list because the pool was emptied above and then gave out one
        // item per task, in task order.
        AchievementItem* first = pool_.Active()[static_cast<std::size_t>(scrolledTo_)].Get();
        if (first != nullptr) {
            content->SetAnchoredPosition(
                app::EngineExtensions::FitIntoView(*_achievementsRect.Get(), first->transform()));
        }
    }
}

void AchievementsWindow::LateUpdate() {
    // No separate opened flag is kept here; the root's own state decides.
    if (IsShown()) {
        ClipToViewport(_achievementsRect, pool_);
    }
}

void AchievementsWindow::Close() {
    Hide();
    pool_.DespawnAll();
}

std::vector<AchievementItem*> AchievementsWindow::Items() const {
    return LiveItems(pool_);
}

// ---- builders
// --------------------------------------------------------------------------------------------------

DailyQuestWindow& BuildDailyQuestWindow(engine::Transform& parent) {
    // The component sits on the owner, which stays active, and only the frame's root is shown and
    // hidden. The window's updates can thus go on while it is closed, which is why they check for
    // that first.
    GameObject& owner = engine::ui::CreateUiObject("DailyQuestWindow", parent, {0, 0}, {1, 1});
    auto& window = owner.AddComponent<DailyQuestWindow>();
    // The list starts at 430 to clear the bonus box, which ends at 200 + 210 = 410.
    Frame frame = BuildFrame(owner, "Daily Missions", 430);
    Transform& p = *frame.panel;
    window.Root = frame.root;
    window._backButton = frame.back;
    window._tasksRect = frame.scroll;
    window._timerLabel = &Label(p, "Timer", 40, 130, 400, 60, 44, Color(0.45f, 0.40f, 0.35f, 1));
    window._currentMoneyIcon = &Box(p, "MoneyIcon", 760, 140, 48, 48, kGold, "builtin/round");
    window._missionsResetButton = nullptr;

    GameObject& box = Place(p, "ExtraReward", 40, 200, 900, 210);
    Slice(box.AddComponent<engine::ui::Image>("builtin/rounded")).SetColor(Color(1.0f, 0.93f, 0.70f, 1));
    // Added before its parts exist, so its references are filled in below and its click is
    // connected later, in the window's Construct.
    auto& extra = box.AddComponent<ExtraRewardContainer>();
    Transform& b = box.transform();
    extra._disableBackground = &Box(b, "DisableBackground", 0, 0, 900, 210, Color(0.88f, 0.88f, 0.88f, 1));
    auto& header = Label(b, "Header", 30, 15, 600, 60, 42);
    header.SetText("Complete every mission");
    extra._enableHeader = &header.gameObject();
    auto& disabledHeader = Label(b, "DisableHeader", 30, 15, 600, 60, 42, Color(0.5f, 0.5f, 0.5f, 1));
    disabledHeader.SetText("Bonus collected");
    extra._disableHeader = &disabledHeader.gameObject();
    extra._maskableProgress = &Bar(b, "Progress", 30, 120, 560, 48, kGold);
    extra._disableProgress = &Bar(b, "DisableProgress", 30, 120, 560, 48, kGrey);
    extra._enableCoins = &Box(b, "Coins", 630, 30, 56, 56, kGold, "builtin/round");
    extra._disableCoins = &Box(b, "DisableCoins", 630, 30, 56, 56, kGrey, "builtin/round");
    // Unlike in the mission items, the amount has a grey twin too, so DrawContainer writes the
    // value into both labels.
    extra._rewardValue = &Label(b, "Reward", 700, 30, 170, 56, 44);
    extra._rewardDisableValue = &Label(b, "DisableReward", 700, 30, 170, 56, 44, Color(0.5f, 0.5f, 0.5f, 1));
    extra._claimExtraButton = &MakeButton(b, "Claim", "CLAIM", 630, 110, 240, 70, kGreen);
    extra._claimExtraDisableButton =
        &MakeButton(b, "DisableClaim", "CLAIM", 630, 110, 240, 70, kGrey).gameObject();
    extra._checkMark = &Box(b, "Check", 710, 105, 80, 80, kGreen, "builtin/round");
    window._extraRewardContainer = &extra;
    // Starts hidden; Show turns it on.
    frame.root->SetActive(false);
    return window;
}

AchievementsWindow& BuildAchievementsWindow(engine::Transform& parent) {
    GameObject& owner = engine::ui::CreateUiObject("AchievementsWindow", parent, {0, 0}, {1, 1});
    auto& window = owner.AddComponent<AchievementsWindow>();
    // With just the title above it, which ends at 120, the list can start higher than in the daily
    // window.
    Frame frame = BuildFrame(owner, "Achievements", 160);
    window.Root = frame.root;
    window._backButton = frame.back;
    window._achievementsRect = frame.scroll;
    frame.root->SetActive(false);
    return window;
}

}  // namespace fw::quests
