/*
 * Shows quest notifications one after another. ShowNotificationCommand drops ids it has already
 * announced, queues the rest and passes the front entry to the view. The view counts down the
 * length of its "Appear" clip, hides itself and raises its finished signal, which SetView has
 * connected to PlayNext. _isPlayable is true while an entry is playing, which keeps a new request
 * from cutting in. Without a view the entries stay queued until SetView brings one.
 */
#include <fw/quests/quest_windows.h>

#include <engine/core/game_object.h>
#include <engine/core/player.h>
#include <engine/core/scene.h>
#include <engine/log.h>
#include <engine/ui/ui_system.h>

#include <algorithm>

namespace fw::quests {

namespace {

// Seconds the "Appear" clip takes at the animator's speed, or the default when there is none.
float AppearSeconds(engine::Animator* animator) {
    if (animator == nullptr) {
        return QuestNotificationView::kDefaultSeconds;
    }
    const engine::AnimatorState* state =
        animator->Controller() != nullptr ? animator->Controller()->FindState("Appear") : nullptr;
    if (state == nullptr || state->clip == nullptr) {
        engine::log::Info("Not found clip : Appear in animator : " + animator->gameObject().Name());
        return QuestNotificationView::kDefaultSeconds;
    }
    const float speed = animator->speed * state->speed;
    // Both speeds multiply: a 3 second clip at animator speed 1.5 and state speed 2 takes 1
    // second. A product of zero or less counts as 1, which avoids a division by zero and a
    // negative time.
    const float seconds = state->clip->length / (speed > 0.0f ? speed : 1.0f);
    // A zero-length clip still shows for a frame, and the queue moves on.
    return std::max(seconds, 0.001f);
}

}  // namespace

// Fills in the texts and restarts the countdown. A call during a running notification would
// overwrite it, so requests go through the command's queue.
void QuestNotificationView::Show(NotificationType type, const TaskData& data, std::int32_t stage) {
    const bool achievement = type == NotificationType::Achievement;
    SetShown(_dailyIcon, !achievement);
    SetShown(_achievementIcon, achievement);
    if (engine::ui::Text* header = _header.Get()) {
        header->SetText(achievement ? "ACHIEVEMENT UNLOCKED" : "MISSION UNLOCKED");
    }
    const auto stages = static_cast<std::int32_t>(data.ConditionData.size());
    // Keeps the index inside the target list: with three targets, stage 3 uses index 2. With no
    // targets the index is 0 and the text below is made with 0 instead of reading an empty list.
    const std::int32_t i = std::clamp(stage, std::int32_t{0}, std::max(stages - 1, std::int32_t{0}));
    if (engine::ui::Text* description = _description.Get()) {
        description->SetText(
            data.Describe(stages > 0 ? data.ConditionData[static_cast<std::size_t>(i)].Value : 0));
    }
    SetShown(Root, true);
    engine::Animator* animator = _animator.Get();
    remaining_ = AppearSeconds(animator);
    if (animator != nullptr && animator->Controller() != nullptr &&
        animator->Controller()->FindState("Appear")) {
        animator->Play("Appear");
    }
}

void QuestNotificationView::Update() {
    // Zero means idle, so the finished signal goes out once per Show and not on every later frame.
    if (remaining_ <= 0.0f) {
        return;
    }
    remaining_ -= GetPlayer().GetTime().DeltaTime();
    if (remaining_ > 0.0f) {
        return;
    }
    remaining_ = 0.0f;
    engine::Animator* animator = _animator.Get();
    if (animator != nullptr && animator->Controller() != nullptr &&
        animator->Controller()->FindState("Empty")) {
        animator->Play("Empty");
    }
    SetShown(Root, false);
    // Raised last, because the handler may call Show for the next entry right here. Any hiding or
    // resetting done after it would wipe out that new notification.
    finished_.Raise();
}

void ShowNotificationCommand::SetView(QuestNotificationView* view) {
    // The old subscription goes first, so a former view can no longer advance the queue. What it
    // was showing has already left the queue and is not played again.
    finished_ = {};
    _questNotificationView = view;
    _isPlayable = false;
    if (view != nullptr) {
        finished_ = view->Finished().Connect([this] { PlayNext(); });
        if (!_notificationQueue.empty()) {
            // PlayNext only ever clears this flag, so whoever starts the queue sets it beforehand.
            _isPlayable = true;
            PlayNext();
        }
    }
}

void ShowNotificationCommand::ShowNotification(NotificationType type, const TaskData& cfg,
                                               std::int32_t stage) {
    // Achievements and daily tasks keep separate lists, so one id can be announced in both kinds.
    auto& announced =
        type == NotificationType::Achievement ? _showAchievementNotifications : _showDailyNotifications;
    if (std::find(announced.begin(), announced.end(), cfg.Id) != announced.end()) {
        return;
    }
    // Recorded on queueing, not on display, so a repeat that arrives while the first is still
    // waiting is dropped too.
    announced.push_back(cfg.Id);
    _notificationQueue.push_back({cfg, type, stage});
    // A view destroyed mid-play never finishes: the queue must not wait for it.
    if (_isPlayable && _questNotificationView.Expired()) {
        _isPlayable = false;
    }
    if (!_isPlayable) {
        _isPlayable = true;
        PlayNext();
    }
}

// Plays the front entry or marks the queue as idle. It is also the handler of the view's finished
// signal, which is how one entry leads to the next.
void ShowNotificationCommand::PlayNext() {
    QuestNotificationView* view = _questNotificationView.Get();
    if (_notificationQueue.empty()) {
        _isPlayable = false;
        return;
    }
    if (view == nullptr) {
        // Kept until a view comes (SetView plays them); the next request tries again.
        engine::log::Info("Quest notifications: no notification view; " +
                          std::to_string(_notificationQueue.size()) + " waiting");
        _isPlayable = false;
        return;
    }
    NotificationData next = std::move(_notificationQueue.front());
    // Taken out before it is shown, so the queue holds waiting entries only.
    _notificationQueue.pop_front();
    view->Show(next.Type, next.Data, next.Stage);
}

QuestNotificationView& BuildQuestNotificationView(engine::Transform& parent) {
    using engine::Color;
    engine::GameObject& owner = engine::ui::CreateUiObject("QuestNotification", parent, {0, 0}, {1, 1});
    auto& view = owner.AddComponent<QuestNotificationView>();
    engine::GameObject& root =
        engine::ui::CreateUiObject("Root", owner.transform(), {0.5f, 1}, {0.5f, 1}, {900, 200});
    // Under the HUD's top bars, over the rock: never over the controls the player is holding.
    auto& rect = static_cast<engine::ui::RectTransform&>(root.transform());
    // Pivot and anchors sit at the top centre, so the banner's upper edge lies 280 below the top
    // of the parent.
    rect.SetPivot({0.5f, 1});
    rect.SetAnchoredPosition({0, -280});
    auto& background = root.AddComponent<engine::ui::Image>("builtin/rounded");
    background.SetColor(Color(0.16f, 0.20f, 0.30f, 0.95f));
    background.SetType(engine::ui::ImageType::Sliced);
    // It only informs: a touch goes through to whatever is under it.
    background.SetRaycastTarget(false);
    // Both icons take the same spot; Show turns one on and the other off.
    auto icon = [&](const char* name, Color color) -> engine::GameObject& {
        engine::GameObject& o =
            engine::ui::CreateUiObject(name, root.transform(), {0, 0.5f}, {0, 0.5f}, {130, 130});
        static_cast<engine::ui::RectTransform&>(o.transform()).SetAnchoredPosition({100, 0});
        auto& image = o.AddComponent<engine::ui::Image>("builtin/round");
        image.SetColor(color);
        image.SetRaycastTarget(false);
        return o;
    };
    view._dailyIcon = &icon("DailyIcon", Color(0.30f, 0.75f, 0.35f, 1));
    view._achievementIcon = &icon("AchievementIcon", Color(0.98f, 0.78f, 0.18f, 1));
    // The two lines are 80 high and centred at 40 and -40, so they meet at the middle without
    // overlapping and stay inside the 200 high banner.
    auto text = [&](const char* name, float y, int size, Color color) -> engine::ui::Text& {
        engine::GameObject& o =
            engine::ui::CreateUiObject(name, root.transform(), {0, 0.5f}, {0, 0.5f}, {680, 80});
        auto& r = static_cast<engine::ui::RectTransform&>(o.transform());
        r.SetPivot({0, 0.5f});
        r.SetAnchoredPosition({190, y});
        auto& t = o.AddComponent<engine::ui::Text>();
        t.SetFontSize(size);
        t.SetColor(color);
        t.SetAlignment(engine::ui::TextAnchor::MiddleLeft);
        t.SetRaycastTarget(false);
        return t;
    };
    view._header = &text("Header", 40, 46, Color(0.98f, 0.78f, 0.18f, 1));
    view._description = &text("Description", -40, 40, Color::White());
    view.Root = &root;
    // Only the inner root is switched off. The view sits on the owner, which stays active, so its
    // Update can run the countdown.
    root.SetActive(false);
    return view;
}

}  // namespace fw::quests
