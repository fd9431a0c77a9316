#pragma once
// Views of stacked windows and where they come from.
//
// A view is a component on the top object of a view template (a recipe registered by the view's
// class in WindowsViewContainer). WindowViewsFactory builds one through the scene's container, so its
// components are injected, initializes it, hides it and places it under the views root, stretched to
// fill it. BaseWindowView shows by activating its object on top of its siblings; BaseAnimatedWindowView
// also plays the "show" and "hide" animations of the ScreenAnimator on its object and hides its object
// once the hide animation has finished.
//
// Ownership: views are components owned by their objects (in the scene of the container that built
// them); the factory keeps nothing of what it made. The views container is a configuration asset
// shared by the installer and the factory (std::shared_ptr); the views root is borrowed.

#include <fw/states/type_name.h>
#include <fw/ui/screen_animator.h>

#include <engine/core/component.h>
#include <engine/core/object.h>
#include <engine/core/scene.h>
#include <engine/di/container.h>
#include <engine/di/roles.h>
#include <engine/tasks/task.h>

#include <cstdint>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine::ui {
class RectTransform;
}

namespace fw::ui {

class BaseWindowView : public engine::Component {
  public:
    // Called once, right after the view was built.
    virtual void Initialize() {}
    // Shows the object on top of its siblings; completed at once.
    virtual engine::Task<void> Show();
    // Completed at once and leaves the object as it is: a plain view that must disappear overrides it.
    virtual engine::Task<void> Hide();
    virtual void SetViewInteractable(bool /*isInteractable*/) {}

  protected:
    BaseWindowView() = default;
};

class BaseAnimatedWindowView : public BaseWindowView {
  public:
    // Makes the command factory for the screen animator on this object (none is fine).
    void Initialize() override;
    // The base show, then the show animation; completes when it has finished.
    engine::Task<void> Show() override;
    // The base hide, then the hide animation; the object is hidden when it has finished, unless the
    // view was shown again in the meantime.
    engine::Task<void> Hide() override;

    std::unique_ptr<ScreenAnimatorCommandFactory> screenAnimatorCommandFactory;

  protected:
    BaseAnimatedWindowView() = default;

  private:
    ScreenAnimatorCommandFactory& Commands();
    static engine::Task<void> DeactivateAfter(engine::Task<void> hide,
                                              engine::WeakRef<BaseAnimatedWindowView> view,
                                              std::uint64_t showsAtHide);

    // Shows so far: a hide only hides the showing it started from.
    std::uint64_t shows_ = 0;
};

// One view template: the recipe and the class of the view on its top object.
class ViewTemplate {
  public:
    template <class V>
    static ViewTemplate Of(engine::Recipe recipe) {
        static_assert(std::is_base_of_v<BaseWindowView, V>, "a view template builds a BaseWindowView");
        return ViewTemplate(typeid(V), std::move(recipe));
    }

    const std::type_info& Type() const { return *type_; }
    const engine::Recipe& Recipe() const { return recipe_; }

  private:
    ViewTemplate(const std::type_info& type, engine::Recipe recipe)
        : type_(&type), recipe_(std::move(recipe)) {}

    const std::type_info* type_;
    engine::Recipe recipe_;
};

// The configuration asset of the view templates.
class WindowsViewContainer : public engine::di::IInitializable {
  public:
    WindowsViewContainer() = default;
    explicit WindowsViewContainer(std::vector<ViewTemplate> views) : appViews(std::move(views)) {}

    // Rebuilds the lookup from appViews; a class listed twice keeps its first template and logs
    // "Windows container already has view with type : <class>".
    void Initialize() override;
    // The template for V, or null with "Windows container does not contain view with type : <class>"
    // logged.
    template <class V>
    const ViewTemplate* GetView() const {
        return Find(typeid(V));
    }
    const ViewTemplate* Find(const std::type_info& type) const;

    // Set in the editor.
    std::vector<ViewTemplate> appViews;

  private:
    std::unordered_map<std::type_index, std::size_t> views_;  // class -> index in appViews
};

class WindowViewsFactory {
  public:
    using Inject = engine::di::Ctor<engine::di::Container&>;
    // Initializes the views container.
    WindowViewsFactory(std::shared_ptr<WindowsViewContainer> windowsViewContainer,
                       engine::ui::RectTransform* viewsRoot, engine::di::Container& container);

    // A new view V, initialized, hidden and placed under the views root; null when V has no template
    // (or the template's top object carries no V, which is logged).
    template <class V>
    V* CreateView() {
        engine::GameObject* object = Build(typeid(V));
        if (object == nullptr) {
            return nullptr;
        }
        V* view = object->GetComponent<V>();
        Place(*object, view, typeid(V));
        return view;
    }

    WindowsViewContainer& ViewContainer() const { return *windowsViewContainer_; }
    engine::ui::RectTransform* ViewsRoot() const;

  private:
    engine::GameObject* Build(const std::type_info& type);
    void Place(engine::GameObject& object, BaseWindowView* view, const std::type_info& type);

    engine::di::Container* container_;
    std::shared_ptr<WindowsViewContainer> windowsViewContainer_;
    engine::WeakRef<engine::ui::RectTransform> viewsRoot_;
};

}  // namespace fw::ui
