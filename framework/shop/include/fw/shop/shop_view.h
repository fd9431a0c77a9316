#pragma once
// The shop screen: a preview of the selected item, a paged grid of item cells grouped by unlock method
// (every method starts on a new page), page dots that follow the pages, and the unlock buttons' handlers.
//
// Pages and cells come from pools and go back to them (inactive, under the pool holder) when the view is
// hidden or refilled for a different item list. An inventory change that leaves the list's items as they
// were (an unlock, a purchase elsewhere) updates the cells in place instead of rebuilding the grid.
//
// The look is the host's: it builds the view's objects (BuildShopView gives a plain default) and names
// what a preview shows through the PreviewFactory.
//
// Ownership: components owned by their objects; the view borrows its controller (bound transient, owned
// by whoever opened the shop). Main thread only.

#include <fw/shop/shop.h>

#include <engine/core/component.h>
#include <engine/core/object.h>
#include <engine/signal.h>
#include <engine/ui/page_scroller.h>
#include <engine/ui/pointer_events.h>
#include <engine/ui/selectable.h>
#include <engine/ui/toggle_group.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

namespace fw::shop {

class ShopListElement;
class ShopShowroomPage;

// One item cell. Clicks select it; drags are raised for the page to forward to the pager, so a drag that
// starts on a cell still turns the pages.
class ShopListElement : public engine::Component,
                        public engine::ui::IPointerClickHandler,
                        public engine::ui::IInitializePotentialDragHandler,
                        public engine::ui::IBeginDragHandler,
                        public engine::ui::IDragHandler,
                        public engine::ui::IEndDragHandler {
  public:
    engine::WeakRef<engine::GameObject> lockState;
    engine::WeakRef<engine::GameObject> priceHolder;
    engine::WeakRef<engine::ui::Text> cost;
    engine::WeakRef<engine::GameObject> selection;
    engine::WeakRef<engine::ui::Image> itemIcon;
    // Called at the end of every Draw: the host's own touches (a colour swatch for a paint).
    std::function<void(ShopListElement&)> decorate;

    // Shows the item (icon, lock, price); the selection is hidden.
    void Draw(const ShopItemPtr& item);
    const ShopItemPtr& Item() const { return item_; }
    // A locked item bought with coins shows its price.
    bool ShouldShowPrice() const;
    void Select(bool isSelected);
    bool IsSelected() const;

    engine::Sink<ShopListElement&> SelectItem() { return selectItem_; }
    engine::Sink<engine::ui::PointerEventData&> OnBeginDragEvent() { return beginDrag_; }
    engine::Sink<engine::ui::PointerEventData&> OnDragEvent() { return drag_; }
    engine::Sink<engine::ui::PointerEventData&> OnEndDragEvent() { return endDrag_; }
    void ResetEvents();

    void OnPointerClick(engine::ui::PointerEventData& data) override;
    void OnInitializePotentialDrag(engine::ui::PointerEventData& data) override;
    void OnBeginDrag(engine::ui::PointerEventData& data) override;
    void OnDrag(engine::ui::PointerEventData& data) override;
    void OnEndDrag(engine::ui::PointerEventData& data) override;

  private:
    ShopItemPtr item_;
    engine::Signal<ShopListElement&> selectItem_;
    engine::Signal<engine::ui::PointerEventData&> beginDrag_;
    engine::Signal<engine::ui::PointerEventData&> drag_;
    engine::Signal<engine::ui::PointerEventData&> endDrag_;
    engine::Signal<engine::ui::PointerEventData&> press_;
    bool dragged_ = false;  // the press turned into a drag: its release is no click

  public:
    engine::Sink<engine::ui::PointerEventData&> OnPressEvent() { return press_; }
};

// A pool of inactive objects under a holder, grown on demand with `make`.
class ShopObjectPool {
  public:
    using Make = std::function<engine::GameObject&(engine::Transform& holder)>;
    ShopObjectPool(engine::Transform& holder, Make make, std::size_t initialSize);

    engine::GameObject& Spawn(engine::Transform& parent);
    void Despawn(engine::GameObject& object);
    std::size_t Inactive() const { return free_.size(); }
    std::size_t Created() const { return created_; }
    engine::Transform* Holder() const { return holder_.Get(); }

  private:
    engine::WeakRef<engine::Transform> holder_;
    Make make_;
    std::vector<engine::WeakRef<engine::GameObject>> free_;
    std::size_t created_ = 0;
};

// One page of at most `maxElementsPerPage` cells.
class ShopShowroomPage : public engine::Component {
  public:
    void Setup(ShopObjectPool& cellPool, int maxElementsPerPage);

    ShopListElement& AddElement(const ShopItemPtr& item, bool isSelected);
    // Null (and nothing added) when the page is full.
    ShopListElement* BoundedAddElement(const ShopItemPtr& item, bool isSelected);
    ShopListElement* TryGet(std::string_view inventoryId) const;
    // Every cell back to its pool, the events reset.
    void Unbind();
    // The category of its first cell's item, -1 when empty.
    std::int32_t CategoryId() const;
    const std::vector<ShopListElement*>& Elements() const { return shopItemViews_; }
    // The view's subscriptions to this page, dropped when it goes back to the pool (kept here so a pooled
    // page keeps the list's storage).
    std::vector<engine::ScopedConnection>& ViewConnections() { return viewConnections_; }

    engine::Sink<ShopListElement&> SelectItem() { return selectItem_; }
    engine::Sink<engine::ui::PointerEventData&> OnBeginDragEvent() { return beginDrag_; }
    engine::Sink<engine::ui::PointerEventData&> OnDragEvent() { return drag_; }
    engine::Sink<engine::ui::PointerEventData&> OnEndDragEvent() { return endDrag_; }
    engine::Sink<engine::ui::PointerEventData&> OnPressEvent() { return press_; }

  private:
    ShopObjectPool* cellPool_ = nullptr;
    int maxElementsPerPage_ = 1;
    std::vector<ShopListElement*> shopItemViews_;
    std::vector<engine::ScopedConnection> cellConnections_;
    std::vector<engine::ScopedConnection> viewConnections_;
    engine::Signal<ShopListElement&> selectItem_;
    engine::Signal<engine::ui::PointerEventData&> beginDrag_;
    engine::Signal<engine::ui::PointerEventData&> drag_;
    engine::Signal<engine::ui::PointerEventData&> endDrag_;
    engine::Signal<engine::ui::PointerEventData&> press_;
};

// Page dots: one toggle per page in a toggle group; the dots are reused between fills.
class PageIndicator : public engine::Component {
  public:
    using MakeDot = std::function<engine::ui::Toggle&(engine::Transform& parent)>;
    void Setup(MakeDot makeDot) { makeDot_ = std::move(makeDot); }

    void Clear();
    void AddPage();
    void SelectPage(int pageNumber);
    int Count() const { return pagesCount_; }
    int SelectedPage() const { return selectedPage_; }

  protected:
    void Awake() override;

  private:
    MakeDot makeDot_;
    std::vector<engine::WeakRef<engine::ui::Toggle>> indicators_;
    engine::WeakRef<engine::ui::ToggleGroup> toggleGroup_;
    int pagesCount_ = 0;
    int selectedPage_ = 0;
};

// Makes the object a preview shows for an item, under `root`.
using PreviewFactory =
    std::function<engine::GameObject&(const IPreviewableItem& item, engine::Transform& root)>;

class ItemPreviewDrawer : public engine::Component {
  public:
    engine::WeakRef<engine::Transform> root;
    void SetFactory(PreviewFactory factory) { factory_ = std::move(factory); }

    // Redraws only when the item changed (compared by id: the model rebuilds its items on every change).
    void DrawPreview(const ShopItemPtr& item);
    void Invalidate();
    engine::GameObject* CurrentView() const { return currentView_.Get(); }
    const ShopItemPtr& CurrentItem() const { return currentItem_; }

  private:
    PreviewFactory factory_;
    engine::WeakRef<engine::GameObject> currentView_;
    ShopItemPtr currentItem_;
};

// What the view tells; the default writes info lines.
class ShopViewListener {
  public:
    virtual ~ShopViewListener() = default;
    virtual void OnPageChanged(int page, int category);
    virtual void OnInventoryCategorySelected(const std::string& categoryInventoryId);
    virtual void OnSelectShopListElement(const std::string& inventoryCategory,
                                         const ShopListElement& element);
    virtual void OnShopInventoryUpdated();
};

class ShopView : public engine::Component, public IShopView {
  public:
    engine::WeakRef<engine::ui::PageScroller> scrollPager;
    engine::WeakRef<PageIndicator> pageIndicator;
    engine::WeakRef<ItemPreviewDrawer> itemPreviewDrawer;
    std::string defaultShopInventoryCategory;
    ShopViewListener* shopViewListener = nullptr;

    // The controller, and the pools the pages and cells come from (owned by the caller, outliving the
    // view's use of them).
    void Construct(ShopController& controller, ShopObjectPool& pagePool, ShopObjectPool& cellPool);

    void Show();
    void Hide();
    bool IsShown() const { return shown_; }

    std::string ShopInventoryCategory() const override { return shopInventoryCategory_; }
    void FillContentList(const ShopModel& model, const ShopItemPtr& selectedItem) override;
    void SelectItem(const IShopItem& item) override;
    void SelectItem(ShopListElement& element);

    void OnInventoryCategorySelected(const std::string& inventoryCategoryId);
    void OnUnlockClicked();
    void OnUnlockRandomWithReward();
    virtual void OnPageChanged(int page);

    // The category of the page shown, -1 without pages.
    int CurrentCategory() const;
    int SelectedPage() const;
    ShopListElement* SelectedElement() const { return selectedShopListElement_.Get(); }
    // Pages in creation order.
    const std::vector<ShopShowroomPage*>& Pages() const { return pages_; }
    // How many times the grid was rebuilt (pages retaken) rather than updated in place.
    int Rebuilds() const { return rebuilds_; }
    ShopController* Controller() const { return shopController_; }

  protected:
    void Awake() override;

  private:
    void RecycleAllPages();
    bool SameLayout(const ShopModel& model) const;
    ShopShowroomPage& NewPage();

    ShopController* shopController_ = nullptr;
    ShopObjectPool* pagePool_ = nullptr;
    ShopObjectPool* cellPool_ = nullptr;
    std::string shopInventoryCategory_;
    std::vector<ShopShowroomPage*> pages_;
    engine::WeakRef<ShopListElement> selectedShopListElement_;
    engine::ScopedConnection pageChanged_;
    bool shown_ = false;
    int rebuilds_ = 0;
};

// A plain shop screen under `parent` (a canvas): the preview on top, the pager full width below it, the
// dots, and the view wired to the pools made under `poolHolder`. The caller keeps the pools.
struct ShopViewParts {
    ShopView* view = nullptr;
    std::unique_ptr<ShopObjectPool> pagePool;
    std::unique_ptr<ShopObjectPool> cellPool;
};
ShopViewParts BuildShopView(engine::Transform& parent, engine::Transform& poolHolder,
                            ShopController& controller, PreviewFactory preview, std::string defaultSection,
                            std::function<void(ShopListElement&)> decorateCell = {});

}  // namespace fw::shop
