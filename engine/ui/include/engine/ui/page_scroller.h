#pragma once
// PageScroller: a horizontal scroll area whose child pages sit side by side, each as large as the
// viewport, and which always comes to rest on a whole page.
//
// A drag moves the pages with the finger; on release the scroller goes one page on when the drag went
// past SwipeFraction() of a page or was faster than SwipeSpeed(), otherwise back to the page it started
// on, and eases there in LateUpdate. OnPageChanged raises the new page number once per change (a swipe,
// GoToPage, or pages removed under the current one).
//
// Ownership: component owned by its GameObject, which is the viewport; the content is its own child made
// at Awake. Pages are children of the content; RemoveAllChildren destroys the ones still there (callers
// that pool pages take theirs away first).

#include <engine/signal.h>
#include <engine/ui/scroll_rect.h>

#include <cstddef>

namespace engine::ui {

class PageScroller : public ScrollRect {
  public:
    PageScroller();

    // Puts the page under the content at the end and lays the pages out again.
    void AddChild(GameObject& page, bool worldPositionStays = false);
    // Destroys every page still under the content; the scroller goes back to page 0.
    void RemoveAllChildren(bool worldPositionStays = false);
    // Lays the pages out again (after a page was taken away, or the viewport resized).
    void Relayout();

    int CurrentPage() const { return currentPage_; }
    int PageCount() const;
    // Clamped to the pages there are; `animate` false moves there at once.
    void GoToPage(int page, bool animate = true);

    float SwipeFraction() const { return swipeFraction_; }
    void SetSwipeFraction(float fraction) { swipeFraction_ = fraction; }
    float SwipeSpeed() const { return swipeSpeed_; }
    void SetSwipeSpeed(float pixelsPerSecond) { swipeSpeed_ = pixelsPerSecond; }
    // Whether the pages rest on the current page.
    bool IsSettled() const;

    Sink<int> OnPageChanged() { return onPageChanged_; }

    void OnBeginDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;

  protected:
    void Awake() override;
    void LateUpdate() override;

  private:
    float PageWidth() const;
    void SetCurrent(int page);

    WeakRef<RectTransform> pages_;
    int currentPage_ = 0;
    int dragStartPage_ = 0;
    float laidOutWidth_ = -1.0f;
    float swipeFraction_ = 0.15f;
    float swipeSpeed_ = 400.0f;
    Signal<int> onPageChanged_;
};

}  // namespace engine::ui
