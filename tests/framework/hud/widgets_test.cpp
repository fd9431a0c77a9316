// The shared widgets: toggles, the progress bar, the numbered label and the invisible hit area.

#include <fw/hud/widgets.h>

#include <engine/core/scene.h>
#include <engine/tween/tween.h>
#include <engine/ui/ui_system.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

namespace {

using namespace fw::hud;

// Halves round away from zero, so -2.5 gives -3. Percentages are rounded to one decimal, which is
// dropped when it is 0: 12.04 becomes 12.0 and is shown as 12%.
TEST(HudFormats, WholeNumbersAndPercentages) {
    EXPECT_EQ(FormatWhole(7.6), "8");
    EXPECT_EQ(FormatWhole(0.0), "0");
    EXPECT_EQ(FormatWhole(-2.5), "-3");
    EXPECT_EQ(FormatPercent(33.3), "33.3%");
    EXPECT_EQ(FormatPercent(100.0), "100%");
    EXPECT_EQ(FormatPercent(12.04), "12%");
    EXPECT_EQ(FormatPercent(0.0), "0%");
}

// Animation time and frames are separate here: Animate advances the tweens and world.Step runs
// frames, so a test decides how far a slide has come when it looks.
class WidgetsTest : public ::testing::Test {
  protected:
    template <class T>
    T& Add(engine::Scene& scene, const char* name, engine::Vector2 size = {100.0f, 40.0f}) {
        engine::GameObject& object = engine::ui::CreateUiObject(scene, name);
        // The cast relies on CreateUiObject giving its objects a RectTransform. The size is set
        // before the component is added, so the component never meets the object without it.
        static_cast<engine::ui::RectTransform&>(object.transform()).SetSize(size);
        return object.AddComponent<T>();
    }
    void Animate(float seconds) {
        // Time passes in steps of 0.05 s, as it would over frames: 0.1 s makes two updates. A
        // length that is not a multiple of the step is rounded up.
        for (float t = 0.0f; t < seconds; t += 0.05f) {
            tweens.Update(0.05f);
        }
    }
    // Declared before world and so destroyed after it: the switch in the world's scene is handed a
    // reference to this manager.
    engine::TweenManager tweens;
    platform::headless::TestWorld world;
};

TEST_F(WidgetsTest, ProgressBarClampsItsFillAndLabel) {
    MaskableProgress* bar = nullptr;
    world.RegisterScene("S", [&](engine::Scene& scene) {
        engine::GameObject& root = engine::ui::CreateUiObject(scene, "Bar");
        static_cast<engine::ui::RectTransform&>(root.transform()).SetSize({200.0f, 20.0f});
        bar = &root.AddComponent<MaskableProgress>();
        // The bar's own rectangle, 200 wide, is the measure for a full bar; the child object is
        // the part whose width changes.
        bar->Original = static_cast<engine::ui::RectTransform*>(&root.transform());
        engine::GameObject& fill = engine::ui::CreateUiObject("Fill", root.transform());
        bar->Filler = static_cast<engine::ui::RectTransform*>(&fill.transform());
        bar->ScoreLabel =
            &engine::ui::CreateUiObject("Label", root.transform()).AddComponent<engine::ui::Text>();
    });
    world.LoadScene("S");
    struct Case {
        float value;
        float width;
        const char* label;
    };
    // A third of the bar is 0.333 x 200 = 66.6. A value of 1.5 is held at 1 and -0.2 at 0, so
    // neither the width nor the text leaves the range from 0 to 100%.
    for (const Case& c :
         {Case{0.333f, 66.6f, "33.3%"}, Case{1.5f, 200.0f, "100%"}, Case{-0.2f, 0.0f, "0%"}}) {
        bar->DrawProgress(c.value);
        EXPECT_NEAR(bar->Filler.Get()->Size().x, c.width, 0.01f) << c.value;
        EXPECT_EQ(bar->ScoreLabel.Get()->GetText(), c.label) << c.value;
    }
    // Free text takes the place of the percentage, for progress that is better counted than
    // measured.
    bar->DrawLabel("3/5");
    EXPECT_EQ(bar->ScoreLabel.Get()->GetText(), "3/5");
}

TEST_F(WidgetsTest, AClickOnAnOffToggleRaisesTrueAndShowsOn) {
    SimpleToggle* toggle = nullptr;
    world.RegisterScene("S", [&](engine::Scene& scene) {
        toggle = &Add<SimpleToggle>(scene, "Toggle");
        toggle->onSprite = "toggle_on";
        toggle->offSprite = "toggle_off";
        toggle->targetGraphic = &toggle->gameObject().AddComponent<engine::ui::Image>();
    });
    world.LoadScene("S");
    // Collects the values in order, so the comparison with a single true also proves that one
    // click raises exactly one event.
    std::vector<bool> raised;
    auto c = toggle->onValueChanged().Connect([&](bool v) { raised.push_back(v); });
    engine::ui::PointerEventData click;
    // The handler is called directly with a default event, so the test depends neither on a canvas
    // nor on where the pointer is.
    toggle->OnPointerClick(click);
    EXPECT_EQ(raised, std::vector<bool>{true});
    EXPECT_TRUE(toggle->IsOn());
    EXPECT_EQ(toggle->targetGraphic.Get()->Sprite(), "toggle_on");
    toggle->OnPointerClick(click);
    EXPECT_EQ(toggle->targetGraphic.Get()->Sprite(), "toggle_off");
}

TEST_F(WidgetsTest, SwitchKnobSlidesToItsEndAndTheTrackChangesOnArrival) {
    SwitchToggle* toggle = nullptr;
    world.RegisterScene("S", [&](engine::Scene& scene) {
        toggle = &Add<SwitchToggle>(scene, "Switch", {100.0f, 40.0f});
        // The tween manager has to be handed over before the first frame, because Start already
        // shows the toggle's state.
        toggle->Construct(tweens);
        toggle->enabledSprite = "switch_on";
        toggle->disabledSprite = "switch_off";
        toggle->background = &toggle->gameObject().AddComponent<engine::ui::Image>();
        engine::GameObject& knob = engine::ui::CreateUiObject("Knob", toggle->transform());
        toggle->checkMark = &knob.AddComponent<engine::ui::Image>();
    });
    world.LoadScene("S");
    world.Step();  // Start: shows the initial (off) state
    // Off is the negative end, -24. The tweens have not been updated yet, so the knob can be there
    // only if it was placed directly.
    EXPECT_NEAR(toggle->checkMark.Get()->GetRectTransform()->AnchoredPosition().x, -24.0f, 1e-3f)
        << "the first showing puts the knob at its end at once, without sliding";
    Animate(0.3f);
    // This is the distance of either end from the middle, and it stays positive while the toggle
    // is off. The state decides the sign.
    EXPECT_FLOAT_EQ(toggle->TargetPosition(), 24.0f);  // (100 - 40) / 2.5
    EXPECT_EQ(toggle->background.Get()->Sprite(), "switch_off");

    toggle->SetIsOn(true);
    // The slide must last longer than these two steps and be over after the further 0.2 s. A
    // duration outside that range breaks the checks on one side or the other.
    Animate(0.1f);
    EXPECT_EQ(toggle->background.Get()->Sprite(), "switch_off");  // still on its way
    Animate(0.2f);
    EXPECT_NEAR(toggle->checkMark.Get()->GetRectTransform()->AnchoredPosition().x, 24.0f, 1e-3f);
    EXPECT_EQ(toggle->background.Get()->Sprite(), "switch_on");
}

TEST_F(WidgetsTest, NumberedPanelAndInvisibleHitArea) {
    NumberedPanel* panel = nullptr;
    NonDrawingGraphic* area = nullptr;
    world.RegisterScene("S", [&](engine::Scene& scene) {
        panel = &Add<NumberedPanel>(scene, "Panel");
        // The label sits on the panel's own object, so the test needs no child for it.
        panel->_scoreLabel = &panel->gameObject().AddComponent<engine::ui::Text>();
        area = &Add<NonDrawingGraphic>(scene, "Area");
    });
    world.LoadScene("S");
    panel->Draw(42);
    EXPECT_EQ(panel->_scoreLabel.Get()->GetText(), "42");
    // The two flags are independent: the area draws nothing and still counts as a target for
    // pointer hits.
    EXPECT_FALSE(area->IsDrawn());
    EXPECT_TRUE(area->RaycastTarget());
}

}  // namespace
