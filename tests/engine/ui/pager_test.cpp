// PageScroller (snapping to whole pages) and ToggleGroup (one toggle on), driven by touches.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/page_scroller.h"
#include "engine/ui/toggle_group.h"
#include "ui_fixture.h"

namespace engine::ui {
namespace {

// Holds a pager with three pages and records each page change it reports. Tests move it from code
// or by swipes and then compare page, content position and changes.
class PagerTest : public testing::UiWorld {
  protected:
    Canvas* canvas = nullptr;
    PageScroller* pager = nullptr;
    std::vector<int> changes;
    ScopedConnection changed;

    void SetUp() override {
        UiWorld::SetUp();
        canvas = &MakeCanvas("Root");
        // A 400 x 300 viewport at (100, 100) with three pages.
        Image& viewport = MakeImage(canvas->transform(), "Viewport", Rect(100, 100, 400, 300));
        pager = &viewport.gameObject().AddComponent<PageScroller>();
        for (int i = 0; i < 3; ++i) {
            pager->AddChild(CreateUiObject(*scene, "Page" + std::to_string(i)));
        }
        // Connected after the pages are added, so nothing reported while building the pager ends
        // up in the list.
        changed = pager->OnPageChanged().Connect([this](int page) { changes.push_back(page); });
    }
    // The content moves left as the page number rises, so page n rests at -400 * n.
    float ContentX() const { return pager->Content()->AnchoredPosition().x; }
    // Steps until the snap has come to rest. The cap of 240 frames turns a pager that does not
    // settle into a failed check instead of an endless loop.
    void Settle() {
        for (int i = 0; i < 240 && !pager->IsSettled(); ++i) {
            world.Step();
        }
    }
    // A drag of `dx` pixels over `steps` frames (fewer frames: a faster flick).
    void Swipe(float dx, int steps = 8, float fromX = 300) {
        world.Touch(1, {fromX, 250}, TouchPhase::Began);
        world.Step();
        for (int i = 1; i <= steps; ++i) {
            // The last step lands exactly on the end point, so the release adds no movement. The
            // finger may leave the viewport on the way: 300 - 390 is -90.
            world.Touch(1, {fromX + dx * static_cast<float>(i) / static_cast<float>(steps), 250},
                        TouchPhase::Moved);
            world.Step();
        }
        world.Touch(1, {fromX + dx, 250}, TouchPhase::Ended);
        world.Step();
        Settle();
    }
};

TEST_F(PagerTest, PagesLieSideBySideAsWideAsTheViewport) {
    ASSERT_EQ(pager->PageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        auto* page = AsRect(*pager->Content()->GetChild(static_cast<std::size_t>(i)));
        EXPECT_FLOAT_EQ(page->GetRect().width, 400);
        EXPECT_FLOAT_EQ(page->AnchoredPosition().x, 400.0f * static_cast<float>(i));
    }
    // Without animation the content is in place at once, so no step is needed before reading it.
    pager->GoToPage(2, false);
    EXPECT_FLOAT_EQ(ContentX(), -800);
    pager->GoToPage(7, false);  // clamped
    EXPECT_EQ(pager->CurrentPage(), 2);
    // Page 7 is clamped to 2, where the pager already is, so it reports no second change.
    EXPECT_EQ(changes, std::vector<int>{2});
}

TEST_F(PagerTest, SwipesTurnOnePageAndShortSlowDragsSnapBack) {
    // The cases run in order on one pager, each starting from the page the previous one left.
    struct Step {
        const char* what;
        float dx;
        int steps;
        int page;
    };
    // Distance and speed both count. 40 px over 20 frames is 2 px a frame and snaps back, while 50
    // px over 2 frames is 25 px a frame and turns the page. At 250 px the drag has passed half of
    // the 400 px page.
    const Step steps[] = {
        {"a short slow drag left snaps back", -40, 20, 0},  {"a long drag left turns one page", -250, 8, 1},
        {"a far drag turns only one page", -390, 8, 2},     {"past the last page it stays", -300, 8, 2},
        {"a quick short flick right turns back", 50, 2, 1}, {"a long drag right", 300, 8, 0},
        {"before the first page it stays", 300, 8, 0},
    };
    for (const Step& s : steps) {
        Swipe(s.dx, s.steps);
        EXPECT_EQ(pager->CurrentPage(), s.page) << s.what;
        EXPECT_FLOAT_EQ(ContentX(), -400.0f * static_cast<float>(s.page))
            << s.what << ": rests on a whole page";
    }
    // Seven swipes give four changes. The one that snaps back and the two against the ends stay on
    // their page and report nothing.
    EXPECT_EQ(changes, (std::vector<int>{1, 2, 1, 0}));
}

TEST_F(PagerTest, RemovingThePagesGoesBackToTheFirst) {
    pager->GoToPage(2, false);
    pager->RemoveAllChildren();
    // The count, page and position are reset at once, before the removed objects are destroyed.
    EXPECT_EQ(pager->PageCount(), 0);
    EXPECT_EQ(pager->CurrentPage(), 0);
    EXPECT_FLOAT_EQ(ContentX(), 0);
    world.Step();  // the dropped pages are destroyed at the frame's end
    pager->AddChild(CreateUiObject(*scene, "Again"));
    EXPECT_EQ(pager->PageCount(), 1);
}

// Three registered toggles in a row at x = 100, 200 and 300, each 80 px square. Callbacks store
// index and state in one shared list, so the order between toggles can be checked as well.
class ToggleGroupTest : public testing::UiWorld {
  protected:
    void SetUp() override {
        UiWorld::SetUp();
        canvas = &MakeCanvas("Root");
        group = &canvas->gameObject().AddComponent<ToggleGroup>();
        for (int i = 0; i < 3; ++i) {
            Toggle& t = MakeControl<Toggle>(canvas->transform(), "T" + std::to_string(i),
                                            Rect(100.0f + 100.0f * static_cast<float>(i), 100, 80, 80));
            group->RegisterToggle(t);
            // The index is captured by value, since the loop variable is gone by the time the
            // callback runs.
            connections.push_back(t.OnValueChanged().Connect([this, i](bool on) {
                calls.push_back({i, on});
            }));
            toggles.push_back(&t);
        }
    }
    Canvas* canvas = nullptr;
    ToggleGroup* group = nullptr;
    std::vector<Toggle*> toggles;
    std::vector<std::pair<int, bool>> calls;
    // Declared last, so the connections are destroyed before the vector their callbacks write to.
    std::vector<ScopedConnection> connections;
};

TEST_F(ToggleGroupTest, OneOnAtATimeWithEveryCallback) {
    // Notifying the group also switches the toggle on, which is where the first entry, {0, true},
    // comes from.
    group->NotifyToggleOn(*toggles[0]);
    world.Click({240, 140});  // the middle toggle
    EXPECT_EQ(group->ActiveToggle(), toggles[1]);
    EXPECT_FALSE(toggles[0]->IsOn());
    // The clicked toggle reports on before the old one reports off, so a listener can briefly hear
    // of two toggles being on.
    EXPECT_EQ(calls, (std::vector<std::pair<int, bool>>{{0, true}, {1, true}, {0, false}}));

    // Without switch-off a click on the toggle that is on keeps it on; with it, the click turns it off.
    world.Click({240, 140});
    EXPECT_TRUE(toggles[1]->IsOn());
    group->SetAllowSwitchOff(true);
    world.Click({240, 140});
    EXPECT_FALSE(group->AnyTogglesOn());

    // Set from code, too; an unregistered toggle is left alone.
    toggles[2]->SetIsOn(true);
    // Toggle 2 leaves the group while it is on, so turning on toggle 0 must not switch it off.
    group->UnregisterToggle(*toggles[2]);
    toggles[0]->SetIsOn(true);
    EXPECT_TRUE(toggles[2]->IsOn());
    EXPECT_EQ(group->Count(), 2u);
    EXPECT_EQ(toggles[2]->Group(), nullptr);
}

TEST_F(ToggleGroupTest, ADestroyedToggleLeavesTheGroup) {
    world.Player().Scenes().Destroy(toggles[1]->gameObject());
    // The stored pointer to toggle 1 is dead after this step and must not be used. The group has
    // to drop its own entry, or the next notification would reach a destroyed toggle.
    world.Step();
    EXPECT_EQ(group->Count(), 2u);
    group->NotifyToggleOn(*toggles[0]);
    EXPECT_EQ(group->ActiveToggle(), toggles[0]);
}

}  // namespace
}  // namespace engine::ui
