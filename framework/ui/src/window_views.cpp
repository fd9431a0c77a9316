/*
 * Creates window views from templates and switches them on and off. The container indexes its
 * templates by view type, the factory builds a template under the views root, and Place prepares
 * the result and leaves it inactive until Show. Animated views play their show and hide through a
 * screen animator and are deactivated only once the hide animation has ended.
 */
#include <fw/ui/window_views.h>

#include <engine/di/scene_context.h>
#include <engine/log.h>
#include <engine/ui/rect_transform.h>

namespace fw::ui {

engine::Task<void> BaseWindowView::Show() {
    gameObject().SetActive(true);
    // The last sibling is drawn on top, so the window shown most recently covers the others.
    transform().SetAsLastSibling();
    return engine::CompletedTask();
}

engine::Task<void> BaseWindowView::Hide() {
    // Leaves the object active; a derived view decides when to switch it off.
    return engine::CompletedTask();
}

void BaseAnimatedWindowView::Initialize() {
    screenAnimatorCommandFactory =
        std::make_unique<ScreenAnimatorCommandFactory>(GetComponent<ScreenAnimator>());
}

ScreenAnimatorCommandFactory& BaseAnimatedWindowView::Commands() {
    // Lets Show and Hide work on a view that was never initialized explicitly.
    if (screenAnimatorCommandFactory == nullptr) {
        Initialize();
    }
    return *screenAnimatorCommandFactory;
}

engine::Task<void> BaseAnimatedWindowView::DeactivateAfter(engine::Task<void> hide,
                                                           engine::WeakRef<BaseAnimatedWindowView> view,
                                                           std::uint64_t showsAtHide) {
    // The view is held weakly across this wait, since it may be destroyed while it animates.
    co_await hide;
    // A show that started while the view animated out owns the view now.
    if (BaseAnimatedWindowView* v = view.Get(); v != nullptr && v->shows_ == showsAtHide) {
        v->gameObject().SetActive(false);
    }
}

engine::Task<void> BaseAnimatedWindowView::Show() {
    // Counts shows so that a pending hide can tell it is outdated: a hide started at count 1 finds
    // 2 after a new show and leaves the view active.
    ++shows_;
    // The base does its work during the call and returns a finished task, so nothing needs
    // awaiting. It comes first so that the object is active when the animation is triggered.
    engine::Task<void> shown = BaseWindowView::Show();
    return Commands().CreateShowScreenCommand()->Execute();
}

engine::Task<void> BaseAnimatedWindowView::Hide() {
    engine::Task<void> hidden = BaseWindowView::Hide();
    engine::Task<void> animation = Commands().CreateHideScreenCommand()->Execute();
    return DeactivateAfter(std::move(animation), engine::WeakRef<BaseAnimatedWindowView>(this), shows_);
}

void WindowsViewContainer::Initialize() {
    // Starting empty makes a repeated call rebuild the index instead of reporting each template as
    // a duplicate.
    views_.clear();
    for (std::size_t i = 0; i < appViews.size(); ++i) {
        const std::type_info& type = appViews[i].Type();
        // emplace doesn't overwrite, so of two templates with the same type the first stays in use
        // and the second is only logged.
        if (!views_.emplace(std::type_index(type), i).second) {
            engine::log::Error("Windows container already has view with type : " +
                               fw::states::FullTypeName(type));
        }
    }
}

const ViewTemplate* WindowsViewContainer::Find(const std::type_info& type) const {
    auto it = views_.find(std::type_index(type));
    if (it == views_.end()) {
        engine::log::Error("Windows container does not contain view with type : " +
                           fw::states::FullTypeName(type));
        return nullptr;
    }
    // The index stores positions in appViews, so Initialize must run again after that list
    // changes. The returned pointer lasts only as long as the list isn't reallocated.
    return &appViews[it->second];
}

WindowViewsFactory::WindowViewsFactory(std::shared_ptr<WindowsViewContainer> windowsViewContainer,
                                       engine::ui::RectTransform* viewsRoot, engine::di::Container& container)
    : container_(&container),
      windowsViewContainer_(windowsViewContainer ? std::move(windowsViewContainer)
                                                 : std::make_shared<WindowsViewContainer>()),
      viewsRoot_(viewsRoot) {
    windowsViewContainer_->Initialize();
}

engine::ui::RectTransform* WindowViewsFactory::ViewsRoot() const {
    return viewsRoot_.Get();
}

engine::GameObject* WindowViewsFactory::Build(const std::type_info& type) {
    const ViewTemplate* entry = windowsViewContainer_->Find(type);
    if (entry == nullptr) {
        return nullptr;
    }
    // Built under the views root, not moved there afterwards: a rect transform keeps the places its
    // children were laid out at in the parent it was built in, so a template built at the scene root (a
    // parent of no size) would keep every child at its centre.
    return &engine::di::InstantiatePrefab(*container_, entry->Recipe(), viewsRoot_.Get());
}

void WindowViewsFactory::Place(engine::GameObject& object, BaseWindowView* view, const std::type_info& type) {
    if (view == nullptr) {
        engine::log::Error("Windows container template of " + fw::states::FullTypeName(type) +
                           " builds no such view on its top object");
        // The object was already built, so it is destroyed here rather than left in the scene
        // without a view to control it.
        object.Scenes().Destroy(object);
        return;
    }
    view->Initialize();
    object.SetActive(false);
    if (engine::ui::RectTransform* rect = engine::ui::AsRect(object.transform())) {
        // False keeps the local values instead of the world position; the lines below then set
        // offset, size and scale, so the template's own values for these don't matter.
        rect->SetParent(viewsRoot_.Get(), false);
        rect->SetAnchoredPosition(engine::Vector2::Zero());
        rect->SetSizeDelta(engine::Vector2::Zero());
        rect->SetLocalScale(engine::Vector3::One());
    }
}

}  // namespace fw::ui
