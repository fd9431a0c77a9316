/*
 * Turns a scroll rectangle into a horizontal pager that comes to rest on whole pages. Pages sit
 * side by side under one content node, each as wide as the viewport, so page i is in view when the
 * content's x is -width * i. Dragging is left to ScrollRect; on release OnEndDrag picks the start
 * page or a neighbour, and GoToPage records it in currentPage_. LateUpdate then glides the content
 * towards that page, and lays the pages out again when the viewport width has changed.
 */
#include "engine/ui/page_scroller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/player.h"
#include "engine/core/scene.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {

PageScroller::PageScroller() {
    SetHorizontal(true);
    SetVertical(false);
    // LateUpdate does its own glide to the current page, and ScrollRect's inertia would pull
    // against it.
    SetInertia(false);
    SetMovementType(MovementType::Clamped);
}

// Does nothing once there is content, so AddChild can call it early and a later call won't build a
// second node.
void PageScroller::Awake() {
    if (Content() != nullptr) {
        return;
    }
    GameObject& content = CreateUiObject("Pages", transform());
    auto* rect = AsRect(content.transform());
    // Full height, with pivot and anchors on the left edge, so an x of 0 shows page 0.
    rect->SetAnchors({0, 0}, {0, 1});
    rect->SetPivot({0, 0});
    rect->SetSizeDelta({0, 0});
    rect->SetAnchoredPosition({0, 0});
    pages_ = rect;
    SetContent(rect);
}

float PageScroller::PageWidth() const {
    RectTransform* viewport = Viewport();
    return viewport != nullptr ? viewport->GetRect().width : 0.0f;
}

int PageScroller::PageCount() const {
    RectTransform* content = Content();
    return content != nullptr ? static_cast<int>(content->ChildCount()) : 0;
}

void PageScroller::AddChild(GameObject& page, bool worldPositionStays) {
    if (Content() == nullptr) {
        Awake();
    }
    page.transform().SetParent(Content(), worldPositionStays);
    Relayout();
}

void PageScroller::RemoveAllChildren(bool /*worldPositionStays*/) {
    RectTransform* content = Content();
    if (content == nullptr) {
        return;
    }
    while (content->ChildCount() > 0) {
        Transform* child = content->GetChild(content->ChildCount() - 1);
        // Detached before being destroyed, so ChildCount drops on every pass and the loop ends
        // however Destroy does its work.
        child->SetParent(nullptr, false);
        Scenes().Destroy(child->gameObject());
    }
    Relayout();
    GoToPage(0, false);
}

void PageScroller::Relayout() {
    RectTransform* content = Content();
    if (content == nullptr) {
        return;
    }
    const float width = PageWidth();
    const std::size_t count = content->ChildCount();
    for (std::size_t i = 0; i < count; ++i) {
        if (auto* page = AsRect(*content->GetChild(i))) {
            page->SetAnchors({0, 0}, {0, 1});
            page->SetPivot({0, 0});
            page->SetSizeDelta({width, 0});
            // For a width of 300, page 2 starts at x 600 and three pages make the content 900
            // wide.
            page->SetAnchoredPosition({width * static_cast<float>(i), 0});
        }
    }
    content->SetSizeDelta({width * static_cast<float>(count), 0});
    laidOutWidth_ = width;
    // Reached after pages were removed. With no pages left this asks for page -1, which GoToPage
    // clamps to 0.
    if (currentPage_ >= static_cast<int>(count)) {
        GoToPage(static_cast<int>(count) - 1, false);
    }
}

void PageScroller::SetCurrent(int page) {
    if (page != currentPage_) {
        // Stored before raising, so a handler that asks for the current page sees the new one.
        currentPage_ = page;
        onPageChanged_.Raise(page);
    }
}

void PageScroller::GoToPage(int page, bool animate) {
    // The inner max keeps the upper bound at 0 when there are no pages, since std::clamp needs an
    // ordered range.
    page = std::clamp(page, 0, std::max(0, PageCount() - 1));
    SetCurrent(page);
    StopMovement();
    // An animated change only records the page; LateUpdate does the moving. The direct jump writes
    // the position itself rather than through MoveContentTo, so it raises no scroll event.
    if (!animate) {
        if (RectTransform* content = Content()) {
            const float target = -PageWidth() * static_cast<float>(page);
            if (content->AnchoredPosition().x != target) {
                content->SetAnchoredPosition({target, content->AnchoredPosition().y});
            }
        }
    }
}

bool PageScroller::IsSettled() const {
    RectTransform* content = Content();
    // Compares exactly, using the same expression as GoToPage and LateUpdate, so the three must
    // change together.
    return content == nullptr || IsDragging() ||
           content->AnchoredPosition().x == -PageWidth() * static_cast<float>(currentPage_);
}

void PageScroller::OnBeginDrag(PointerEventData& data) {
    dragStartPage_ = currentPage_;
    ScrollRect::OnBeginDrag(data);
}

void PageScroller::OnEndDrag(PointerEventData& data) {
    // Read first, because the base call clears the dragging state.
    const bool wasDragging = IsDragging();
    ScrollRect::OnEndDrag(data);
    RectTransform* content = Content();
    const float width = PageWidth();
    if (!wasDragging || content == nullptr || width <= 0.0f) {
        return;
    }
    // Pages moved past the start page: positive means towards later pages.
    const float moved = -content->AnchoredPosition().x / width - static_cast<float>(dragStartPage_);
    // The content moves left, to negative x, for later pages, so both distance and speed are
    // negated. With width 300, start page 1 and content at x -390, moved is 1.3 - 1 = 0.3 of a
    // page.
    const float speed = -Velocity().x;
    int page = dragStartPage_;
    // A fast flick counts only if the content also moved that way, and a drag changes the page by
    // one at most. GoToPage clamps the result, so a swipe past the last page glides back.
    if (moved > swipeFraction_ || (speed > swipeSpeed_ && moved > 0.0f)) {
        page = dragStartPage_ + 1;
    } else if (moved < -swipeFraction_ || (speed < -swipeSpeed_ && moved < 0.0f)) {
        page = dragStartPage_ - 1;
    }
    GoToPage(page);
}

void PageScroller::LateUpdate() {
    if (PageWidth() != laidOutWidth_) {
        Relayout();
    }
    ScrollRect::LateUpdate();
    RectTransform* content = Content();
    if (content == nullptr || IsDragging()) {
        return;
    }
    const float target = -PageWidth() * static_cast<float>(currentPage_);
    const Vector2 position = content->AnchoredPosition();
    if (position.x == target) {
        return;
    }
    const float dt = GetPlayer().GetTime().UnscaledDeltaTime();
    // Covers a share of the remaining distance per frame: at 1/60 s that is 20%, so from 0 towards
    // -300 the steps are -60, then -108. The cap of 1 stops a long frame from overshooting.
    float x = position.x + (target - position.x) * std::min(1.0f, dt * 12.0f);
    // Shrinking steps would take very long to arrive; the snap lands on the target itself, which
    // ends the glide.
    if (std::fabs(target - x) < 0.5f) {
        x = target;
    }
    MoveContentTo({x, position.y});
}

}  // namespace engine::ui
