/*
 * Sets up the world, scene and event system before each test, then lets the test build its layout
 * from nested helpers: a control is made on an image, which is made on a rectangle. Tests lay
 * objects out in pixels and read results back through the event system's raycast.
 */
#pragma once
// A headless world with one empty scene and an EventSystem, plus builders for small UI layouts.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/ui/ui.h"
#include "platform/headless/test_world.h"

namespace engine::ui::testing {

class UiWorld : public ::testing::Test {
  protected:
    platform::headless::TestWorld world;
    Scene* scene = nullptr;
    // Declared after the world, so it is destroyed before the world whose player it was built on.
    std::unique_ptr<EventSystem> events;

    void SetUp() override {
        world.RegisterScene("Ui", [](Scene&) {});
        scene = world.LoadScene("Ui");
        // A fatal failure in SetUp keeps the test body from running with a null scene.
        ASSERT_NE(scene, nullptr);
        events = std::make_unique<EventSystem>(world.Player());
        events->System().SetScreenSize({1080, 1920});
    }

    Canvas& MakeCanvas(const std::string& name, int sortingOrder = 0, Transform* parent = nullptr) {
        GameObject& go = CreateUiObject(*scene, name, parent);
        Canvas& canvas = go.AddComponent<Canvas>();
        canvas.SetSortingOrder(sortingOrder);
        return canvas;
    }

    // A child whose rectangle is `r` in the parent's rectangle, measured from the parent's bottom-left.
    static RectTransform& MakeRect(Transform& parent, const std::string& name, Rect r) {
        GameObject& go = CreateUiObject(name, parent);
        auto& rt = static_cast<RectTransform&>(go.transform());
        // With both anchors and the pivot at the bottom-left corner the anchors span nothing, so
        // the size delta is the full size and the anchored position is the plain offset from that
        // corner.
        rt.SetAnchors({0, 0}, {0, 0});
        rt.SetPivot({0, 0});
        rt.SetSizeDelta({r.width, r.height});
        rt.SetAnchoredPosition({r.x, r.y});
        return rt;
    }

    static Image& MakeImage(Transform& parent, const std::string& name, Rect r) {
        return MakeRect(parent, name, r).gameObject().AddComponent<Image>();
    }

    template <typename T>
    static T& MakeControl(Transform& parent, const std::string& name, Rect r) {
        // The image is added first, so it is already on the object when T is added.
        Image& image = MakeImage(parent, name, r);
        return image.gameObject().AddComponent<T>();
    }

    std::vector<std::string> HitNames(Vector2 at) {
        std::vector<std::string> names;
        // Names keep the order in which the raycast returns its hits, so tests can compare order
        // as well as content.
        for (const RaycastResult& hit : events->RaycastAll(at)) {
            names.push_back(hit.gameObject->Name());
        }
        return names;
    }
};

}  // namespace engine::ui::testing
