/*
 * Shows a shop inventory as pages of pooled item cells, with a preview, page dots and a pager, and
 * passes the player's choices to a ShopController. FillContentList turns a ShopModel into pages
 * and cells, or redraws the present ones when the items have not changed. A click travels from
 * cell to page to ShopView, which moves the highlight, draws the preview and tells the controller;
 * presses and drags take the same path but end in the pager. Construct must run before Show, which
 * does nothing without a controller. Hide returns pages and cells to their pools, so events are
 * cut there before an object is used again.
 */
#include <fw/shop/shop_view.h>

#include <engine/core/game_object.h>
#include <engine/core/scene.h>
#include <engine/log.h>
#include <engine/ui/graphic.h>
#include <engine/ui/layout_group.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/ui_system.h>

#include <algorithm>

namespace fw::shop {

namespace {

// Does nothing when the object is gone or already in the wanted state, so redrawing a cell with
// unchanged values causes no needless SetActive calls.
void SetShown(const engine::WeakRef<engine::GameObject>& object, bool shown) {
    if (engine::GameObject* o = object.Get(); o != nullptr && o->ActiveSelf() != shown) {
        o->SetActive(shown);
    }
}

// Two nulls count as the same, a null and an item do not. Two different objects with equal
// inventory ids are the same item, which lets a reloaded model keep its preview.
bool SameId(const ShopItemPtr& a, const ShopItemPtr& b) {
    return a == b || (a != nullptr && b != nullptr && a->InventoryId() == b->InventoryId());
}

}  // namespace

// ---- ShopListElement ----

void ShopListElement::Draw(const ShopItemPtr& item) {
    // Stored first because ShouldShowPrice reads item_, not the parameter. The item must not be
    // null here: its lock state is read without a check.
    item_ = item;
    if (engine::ui::Image* icon = itemIcon.Get(); icon != nullptr && icon->Sprite() != item->Icon()) {
        icon->SetSprite(item->Icon());
    }
    SetShown(lockState, item->IsLocked());
    SetShown(priceHolder, ShouldShowPrice());
    if (engine::ui::Text* label = cost.Get()) {
        label->SetText(std::to_string(item->Cost()));
    }
    // A drawn cell always comes out unhighlighted. Callers that want a highlight must call Select
    // after Draw, as AddElement and the redraw branch of FillContentList do.
    Select(false);
    // Runs last so that the hook sees the cell fully drawn and its changes are not overwritten by
    // this method.
    if (decorate) {
        decorate(*this);
    }
}

// The price needs both conditions: a locked item of another category hides it, and so does a coin
// item once it is unlocked.
bool ShopListElement::ShouldShowPrice() const {
    return item_ != nullptr && item_->IsLocked() &&
           item_->CategoryId() == static_cast<std::int32_t>(ShopCategory::UnlockForCoins);
}

void ShopListElement::Select(bool isSelected) {
    SetShown(selection, isSelected);
}

// The highlight has no flag of its own; the active state of the selection object is the record. A
// cell without that object therefore never counts as selected.
bool ShopListElement::IsSelected() const {
    engine::GameObject* s = selection.Get();
    return s != nullptr && s->ActiveSelf();
}

// Drops the subscribers before the cell goes back to the pool, so that its next use does not
// report to the page that held it before.
void ShopListElement::ResetEvents() {
    selectItem_.Clear();
    beginDrag_.Clear();
    drag_.Clear();
    endDrag_.Clear();
    press_.Clear();
}

// A click that arrives after a drag is ignored, so swiping across a cell does not select it.
void ShopListElement::OnPointerClick(engine::ui::PointerEventData& /*data*/) {
    if (dragged_ || item_ == nullptr) {
        return;
    }
    selectItem_.Raise(*this);
}

void ShopListElement::OnInitializePotentialDrag(engine::ui::PointerEventData& data) {
    // The flag is cleared on the next press, not at the end of the drag, so a click delivered
    // after OnEndDrag still finds it set. Press, drag, release, click: ignored. Press again and
    // click: raised.
    dragged_ = false;
    press_.Raise(data);
}

void ShopListElement::OnBeginDrag(engine::ui::PointerEventData& data) {
    dragged_ = true;
    beginDrag_.Raise(data);
}

void ShopListElement::OnDrag(engine::ui::PointerEventData& data) {
    drag_.Raise(data);
}
void ShopListElement::OnEndDrag(engine::ui::PointerEventData& data) {
    endDrag_.Raise(data);
}

// ---- ShopObjectPool ----

ShopObjectPool::ShopObjectPool(engine::Transform& holder, Make make, std::size_t initialSize)
    : holder_(&holder), make_(std::move(make)) {
    // Fills the pool in advance with inactive objects under the holder, so that the first Spawn
    // calls need not create any. The created_ count covers objects made, here and in Spawn, not
    // those in use.
    free_.reserve(initialSize);
    for (std::size_t i = 0; i < initialSize; ++i) {
        engine::GameObject& object = make_(holder);
        ++created_;
        object.SetActive(false);
        free_.emplace_back(&object);
    }
}

engine::GameObject& ShopObjectPool::Spawn(engine::Transform& parent) {
    engine::GameObject* object = nullptr;
    // Takes the most recently returned object first and throws away entries whose object has since
    // been destroyed. With A and a dead B in the list, B is popped and dropped, then A is
    // returned; with only B, a new object is made below.
    while (object == nullptr && !free_.empty()) {
        object = free_.back().Get();
        free_.pop_back();
    }
    if (object == nullptr) {
        // A new object starts under the holder and is then moved like a reused one. The holder
        // must still exist whenever the pool has to grow.
        object = &make_(*holder_.Get());
        ++created_;
    }
    // Moved before it is activated, so the object is already under its new parent when it becomes
    // active.
    object->transform().SetParent(&parent, false);
    object->SetActive(true);
    return *object;
}

// The object is kept alive and hidden for a later Spawn. If the holder is gone it stays under its
// present parent but still enters the free list.
void ShopObjectPool::Despawn(engine::GameObject& object) {
    object.SetActive(false);
    if (engine::Transform* holder = holder_.Get()) {
        object.transform().SetParent(holder, false);
    }
    free_.emplace_back(&object);
}

// ---- ShopShowroomPage ----

void ShopShowroomPage::Setup(ShopObjectPool& cellPool, int maxElementsPerPage) {
    cellPool_ = &cellPool;
    // A limit of zero or less becomes 1, so a page can take at least one cell. FillContentList and
    // SameLayout apply the same minimum when they divide items into pages, and the three must
    // agree.
    maxElementsPerPage_ = std::max(1, maxElementsPerPage);
}

// Adds without checking the page limit; BoundedAddElement is the checked way in. Setup must have
// run, since the cell comes from the pool it stores.
ShopListElement& ShopShowroomPage::AddElement(const ShopItemPtr& item, bool isSelected) {
    engine::GameObject& object = cellPool_->Spawn(transform());
    auto* cell = object.GetComponent<ShopListElement>();
    if (cell == nullptr) {
        throw std::logic_error("ShopShowroomPage: the cell pool makes objects without a ShopListElement");
    }
    cell->Draw(item);
    cell->Select(isSelected);
    // The page raises the cell's events again as its own, so the view subscribes once per page
    // instead of once per cell. The connections are kept because the handlers capture this page
    // and Unbind has to cut them.
    cellConnections_.push_back(
        cell->SelectItem().Connect([this](ShopListElement& c) { selectItem_.Raise(c); }));
    cellConnections_.push_back(cell->OnPressEvent().Connect([this](auto& d) { press_.Raise(d); }));
    cellConnections_.push_back(cell->OnBeginDragEvent().Connect([this](auto& d) { beginDrag_.Raise(d); }));
    cellConnections_.push_back(cell->OnDragEvent().Connect([this](auto& d) { drag_.Raise(d); }));
    cellConnections_.push_back(cell->OnEndDragEvent().Connect([this](auto& d) { endDrag_.Raise(d); }));
    shopItemViews_.push_back(cell);
    return *cell;
}

// A null result means the page is full, which FillContentList takes as the signal to open the next
// page. With a limit of 4, the fifth call returns null and adds nothing.
ShopListElement* ShopShowroomPage::BoundedAddElement(const ShopItemPtr& item, bool isSelected) {
    if (static_cast<int>(shopItemViews_.size()) >= maxElementsPerPage_) {
        return nullptr;
    }
    return &AddElement(item, isSelected);
}

ShopListElement* ShopShowroomPage::TryGet(std::string_view inventoryId) const {
    for (ShopListElement* cell : shopItemViews_) {
        if (cell->Item() != nullptr && cell->Item()->InventoryId() == inventoryId) {
            return cell;
        }
    }
    return nullptr;
}

// Readies the page for the pool. Links are cut before the cells are reset and handed back, and the
// list is emptied only after the loop that reads it. It must run before the page itself is
// despawned, because the cells are children of the page.
void ShopShowroomPage::Unbind() {
    viewConnections_.clear();
    cellConnections_.clear();
    for (ShopListElement* cell : shopItemViews_) {
        cell->ResetEvents();
        cell->Select(false);
        cellPool_->Despawn(cell->gameObject());
    }
    shopItemViews_.clear();
    selectItem_.Clear();
    beginDrag_.Clear();
    drag_.Clear();
    endDrag_.Clear();
    press_.Clear();
}

// The first cell answers for the whole page, as FillContentList starts a fresh page for every
// category group. An empty page gives -1.
std::int32_t ShopShowroomPage::CategoryId() const {
    return shopItemViews_.empty() || shopItemViews_.front()->Item() == nullptr
               ? -1
               : shopItemViews_.front()->Item()->CategoryId();
}

// ---- PageIndicator ----

void PageIndicator::Awake() {
    // Uses a toggle group already on the object and adds one only when there is none, so a second
    // call does not add another.
    auto* group = gameObject().GetComponent<engine::ui::ToggleGroup>();
    toggleGroup_ = group != nullptr ? group : &gameObject().AddComponent<engine::ui::ToggleGroup>();
}

// Dots are switched off and hidden but stay in indicators_, where AddPage picks them up again.
// From here on the list may be longer than pagesCount_, which counts only the dots in use.
void PageIndicator::Clear() {
    for (const auto& ref : indicators_) {
        if (engine::ui::Toggle* dot = ref.Get()) {
            dot->SetIsOn(false);
            if (auto* group = toggleGroup_.Get()) {
                group->UnregisterToggle(*dot);
            }
            dot->gameObject().SetActive(false);
        }
    }
    pagesCount_ = 0;
    selectedPage_ = 0;
}

void PageIndicator::AddPage() {
    // Lets pages be added before Awake has run.
    if (toggleGroup_.Get() == nullptr) {
        Awake();
    }
    // The next dot sits at index pagesCount_. After Clear with three dots, the first AddPage
    // reuses index 0. If the dot there has been destroyed, a new one takes over the same slot, so
    // dot indexes keep matching page numbers.
    engine::ui::Toggle* dot = static_cast<std::size_t>(pagesCount_) < indicators_.size()
                                  ? indicators_[static_cast<std::size_t>(pagesCount_)].Get()
                                  : nullptr;
    if (dot == nullptr) {
        if (!makeDot_) {
            throw std::logic_error("PageIndicator: no dot template");
        }
        dot = &makeDot_(transform());
        if (static_cast<std::size_t>(pagesCount_) < indicators_.size()) {
            indicators_[static_cast<std::size_t>(pagesCount_)] = dot;
        } else {
            indicators_.emplace_back(dot);
        }
    }
    dot->SetIsOn(false);
    dot->gameObject().SetActive(true);
    toggleGroup_.Get()->RegisterToggle(*dot);
    ++pagesCount_;
}

void PageIndicator::SelectPage(int pageNumber) {
    // Only dots in use can be selected, so the dots must be added first. A number out of range
    // leaves the current selection as it is.
    if (pageNumber < 0 || pageNumber >= pagesCount_) {
        return;
    }
    if (engine::ui::Toggle* dot = indicators_[static_cast<std::size_t>(pageNumber)].Get()) {
        toggleGroup_.Get()->NotifyToggleOn(*dot);
    }
    // Recorded even when the dot in that slot no longer exists, so SelectedPage still follows the
    // page.
    selectedPage_ = pageNumber;
}

// ---- ItemPreviewDrawer ----

void ItemPreviewDrawer::DrawPreview(const ShopItemPtr& item) {
    // Builds a new view only when the item differs by id or its view is missing. The same id with
    // a live view keeps that view and merely updates the stored pointer below.
    if (!SameId(item, currentItem_) || (item != nullptr && currentView_.Get() == nullptr)) {
        Invalidate();
        // Without a factory or a root no view is made. The item is still remembered, and since
        // currentView_ stays empty, the next call with it tries again.
        if (item != nullptr && factory_ && root.Get() != nullptr) {
            engine::GameObject& view = factory_(*item, *root.Get());
            view.transform().SetParent(root.Get(), false);
            view.transform().SetLocalPosition({0, 0, 0});
            currentView_ = &view;
        }
    }
    currentItem_ = item;
}

// Removes the view but leaves currentItem_ alone, so drawing the same item afterwards builds its
// view anew.
void ItemPreviewDrawer::Invalidate() {
    if (engine::GameObject* view = currentView_.Get()) {
        view->SetActive(false);  // gone from this frame on; destroyed at its end
        Scenes().Destroy(*view);
    }
    currentView_ = nullptr;
}

// ---- ShopViewListener ----

void ShopViewListener::OnPageChanged(int page, int category) {
    engine::log::Info("Page changed " + std::to_string(page) + ", category " + std::to_string(category));
}

void ShopViewListener::OnInventoryCategorySelected(const std::string& categoryInventoryId) {
    engine::log::Info("Category selected " + categoryInventoryId);
}

void ShopViewListener::OnSelectShopListElement(const std::string& inventoryCategory,
                                               const ShopListElement& element) {
    // An element without an item is logged with an empty id.
    engine::log::Info("Element selected cid:" + inventoryCategory +
                      ", iid:" + (element.Item() != nullptr ? element.Item()->InventoryId() : std::string()));
}

void ShopViewListener::OnShopInventoryUpdated() {
    engine::log::Info("Shop Initialized");
}

// ---- ShopView ----

void ShopView::Awake() {
    shopInventoryCategory_ = defaultShopInventoryCategory;
}

void ShopView::Construct(ShopController& controller, ShopObjectPool& pagePool, ShopObjectPool& cellPool) {
    shopController_ = &controller;
    pagePool_ = &pagePool;
    cellPool_ = &cellPool;
    // Covers a default section set after Awake has already copied the field. BuildShopView sets it
    // only once the component exists, then calls Construct.
    if (shopInventoryCategory_.empty()) {
        shopInventoryCategory_ = defaultShopInventoryCategory;
    }
}

// Has no effect when the view is already shown or Construct has not been called, so Open and Close
// on the controller stay paired.
void ShopView::Show() {
    if (shown_ || shopController_ == nullptr) {
        return;
    }
    shown_ = true;
    gameObject().SetActive(true);
    shopController_->Open(*this);
    // Connected only after Open, so page moves made while the controller opens the shop are not
    // passed to OnPageChanged.
    if (engine::ui::PageScroller* pager = scrollPager.Get()) {
        pageChanged_ = pager->OnPageChanged().Connect([this](int page) { OnPageChanged(page); });
    }
}

void ShopView::Hide() {
    if (!shown_) {
        return;
    }
    shown_ = false;
    // Disconnected before the pages are removed, so that emptying the pager is not taken for a
    // page change.
    pageChanged_ = {};
    RecycleAllPages();
    selectedShopListElement_ = nullptr;
    shopController_->Close();
    if (ItemPreviewDrawer* preview = itemPreviewDrawer.Get()) {
        preview->Invalidate();
        // Invalidate drops the view but not the remembered item; drawing null clears that as well.
        preview->DrawPreview(nullptr);
    }
    gameObject().SetActive(false);
}

// Walks the model in the order in which FillContentList builds pages and compares cell counts and
// inventory ids. Price, icon and lock state are not compared, so a change in those leads to a
// redraw rather than a rebuild. With 4 per page, 6 items expect pages of 4 and 2; a seventh item
// expects 4 and 3, and the result is false.
bool ShopView::SameLayout(const ShopModel& model) const {
    std::size_t page = 0;
    const int perPage = std::max(1, model.MaxItemsPerPage());
    for (const auto& [category, items] : model.CategorizedInventory()) {
        for (std::size_t i = 0; i < items.size(); i += static_cast<std::size_t>(perPage)) {
            if (page >= pages_.size()) {
                return false;
            }
            const auto& cells = pages_[page]->Elements();
            const std::size_t count = std::min(items.size() - i, static_cast<std::size_t>(perPage));
            if (cells.size() != count) {
                return false;
            }
            for (std::size_t c = 0; c < count; ++c) {
                if (cells[c]->Item() == nullptr ||
                    cells[c]->Item()->InventoryId() != items[i + c]->InventoryId()) {
                    return false;
                }
            }
            ++page;
        }
    }
    // Fails when pages are left over, as when a category at the end has been emptied.
    return page == pages_.size();
}

void ShopView::FillContentList(const ShopModel& model, const ShopItemPtr& selectedItem) {
    if (!pages_.empty() && SameLayout(model)) {
        // The same items: redraw the cells where they are, keeping the highlight and the page shown.
        std::size_t page = 0;
        const auto perPage = static_cast<std::size_t>(std::max(1, model.MaxItemsPerPage()));
        for (const auto& [category, items] : model.CategorizedInventory()) {
            for (std::size_t i = 0; i < items.size(); i += perPage, ++page) {
                const auto& cells = pages_[page]->Elements();
                for (std::size_t c = 0; c < cells.size(); ++c) {
                    // Draw clears the highlight, so it is read first and put back afterwards. The
                    // selectedItem argument plays no part in this branch.
                    const bool highlighted = cells[c]->IsSelected();
                    cells[c]->Draw(items[i + c]);
                    cells[c]->Select(highlighted);
                }
            }
        }
        // The cell now holds the item from the new model, so the preview is given that pointer
        // too. Its view is kept if the id is unchanged.
        if (ShopListElement* highlighted = selectedShopListElement_.Get()) {
            if (ItemPreviewDrawer* preview = itemPreviewDrawer.Get()) {
                preview->DrawPreview(highlighted->Item());
            }
        }
        if (shopViewListener != nullptr) {
            shopViewListener->OnShopInventoryUpdated();
        }
        return;
    }

    // Counts full rebuilds only; the redraw branch above returns before reaching it.
    ++rebuilds_;
    if (ItemPreviewDrawer* preview = itemPreviewDrawer.Get()) {
        preview->DrawPreview(selectedItem);
    }
    RecycleAllPages();
    // The cell it referred to is back in the pool and may soon show another item.
    selectedShopListElement_ = nullptr;
    int pageToSelect = 0;
    PageIndicator* dots = pageIndicator.Get();
    for (const auto& [category, items] : model.CategorizedInventory()) {
        // Starting each category without a page forces its first item onto a new one, and an empty
        // category gets none. With 4 per page, categories of 6 and 3 items give pages of 4, 2 and
        // 3.
        ShopShowroomPage* current = nullptr;
        for (const ShopItemPtr& item : items) {
            // Compared by pointer, not by id: selectedItem has to be the very object held in the
            // model for its cell to be highlighted.
            const bool isSelected = selectedItem != nullptr && item == selectedItem;
            ShopListElement* cell =
                current != nullptr ? current->BoundedAddElement(item, isSelected) : nullptr;
            if (cell == nullptr) {
                if (dots != nullptr) {
                    dots->AddPage();
                }
                current = &NewPage();
                current->Setup(*cellPool_, model.MaxItemsPerPage());
                cell = &current->AddElement(item, isSelected);
            }
            if (isSelected) {
                selectedShopListElement_ = cell;
                // The page being filled is always the last in pages_. If the selected item is the
                // fifth of the first category with 4 per page, pages_ holds two pages and the
                // result is 1.
                pageToSelect = static_cast<int>(pages_.size()) - 1;
            }
        }
    }
    // Done after the loop because SelectPage ignores pages whose dots do not exist yet. Without a
    // selected item this is page 0.
    if (dots != nullptr) {
        dots->SelectPage(pageToSelect);
    }
    if (engine::ui::PageScroller* pager = scrollPager.Get()) {
        pager->GoToPage(pageToSelect, false);
    }
    if (shopViewListener != nullptr) {
        shopViewListener->OnShopInventoryUpdated();
    }
}

// Takes a page from the pool, puts it under the pager's content, or under the view itself when
// there is none, and connects its events. The caller must call Setup on it before adding cells.
ShopShowroomPage& ShopView::NewPage() {
    engine::ui::PageScroller* pager = scrollPager.Get();
    engine::Transform& parent = pager != nullptr && pager->Content() != nullptr
                                    ? static_cast<engine::Transform&>(*pager->Content())
                                    : transform();
    engine::GameObject& object = pagePool_->Spawn(parent);
    auto* page = object.GetComponent<ShopShowroomPage>();
    if (page == nullptr) {
        throw std::logic_error("ShopView: the page pool makes objects without a ShopShowroomPage");
    }
    if (pager != nullptr) {
        pager->AddChild(object);
    }
    std::vector<engine::ScopedConnection>& connections = page->ViewConnections();
    connections.clear();
    connections.push_back(page->SelectItem().Connect([this](ShopListElement& cell) { SelectItem(cell); }));
    if (pager != nullptr) {
        // The page's drag handlers hold the pager weakly and do nothing once it is gone. They hand
        // it the gestures that begin on a cell, so the player can swipe over items as well as
        // between them.
        engine::WeakRef<engine::ui::PageScroller> weak = pager;
        connections.push_back(page->OnPressEvent().Connect([weak](auto& d) {
            if (auto* p = weak.Get()) {
                p->OnInitializePotentialDrag(d);
            }
        }));
        connections.push_back(page->OnBeginDragEvent().Connect([weak](auto& d) {
            if (auto* p = weak.Get()) {
                p->OnBeginDrag(d);
            }
        }));
        connections.push_back(page->OnDragEvent().Connect([weak](auto& d) {
            if (auto* p = weak.Get()) {
                p->OnDrag(d);
            }
        }));
        connections.push_back(page->OnEndDragEvent().Connect([weak](auto& d) {
            if (auto* p = weak.Get()) {
                p->OnEndDrag(d);
            }
        }));
    }
    pages_.push_back(page);
    return *page;
}

// Each page gives up its cells before it goes to the pool itself; otherwise they would stay
// attached to a pooled page. Callers clear selectedShopListElement_ themselves.
void ShopView::RecycleAllPages() {
    for (ShopShowroomPage* page : pages_) {
        page->Unbind();
        pagePool_->Despawn(page->gameObject());
    }
    pages_.clear();
    if (PageIndicator* dots = pageIndicator.Get()) {
        dots->Clear();
    }
    if (engine::ui::PageScroller* pager = scrollPager.Get()) {
        pager->RemoveAllChildren();
    }
}

// Picking the highlighted cell again does nothing. Otherwise the old highlight is removed and the
// new selection stored before the controller and the listener are told, so both find the view
// already up to date.
void ShopView::SelectItem(ShopListElement& element) {
    if (&element == selectedShopListElement_.Get()) {
        return;
    }
    if (ShopListElement* old = selectedShopListElement_.Get()) {
        old->Select(false);
    }
    selectedShopListElement_ = &element;
    element.Select(true);
    if (ItemPreviewDrawer* preview = itemPreviewDrawer.Get()) {
        preview->DrawPreview(element.Item());
    }
    shopController_->OnItemSelected(element.Item());
    if (shopViewListener != nullptr) {
        shopViewListener->OnSelectShopListElement(shopInventoryCategory_, element);
    }
}

// Finds the cell by category and inventory id and selects it as a click would. An item that is on
// no page is ignored, and the pager is not moved.
void ShopView::SelectItem(const IShopItem& item) {
    const std::int32_t category = item.CategoryId();
    for (ShopShowroomPage* page : pages_) {
        if (page->CategoryId() != category) {
            continue;
        }
        if (ShopListElement* cell = page->TryGet(item.InventoryId())) {
            if (cell == selectedShopListElement_.Get()) {
                // Highlighted while locked: now unlocked, it is equipped.
                shopController_->OnItemSelected(cell->Item());
                if (shopViewListener != nullptr) {
                    shopViewListener->OnSelectShopListElement(shopInventoryCategory_, *cell);
                }
            } else {
                SelectItem(*cell);
            }
            return;
        }
    }
}

void ShopView::OnInventoryCategorySelected(const std::string& inventoryCategoryId) {
    if (inventoryCategoryId == shopInventoryCategory_) {
        return;
    }
    // The section is remembered and the listener told even while the view is hidden; the
    // controller is asked to switch only when it is shown.
    shopInventoryCategory_ = inventoryCategoryId;
    if (shown_) {
        shopController_->SelectInventoryCategory(inventoryCategoryId);
    }
    if (shopViewListener != nullptr) {
        shopViewListener->OnInventoryCategorySelected(inventoryCategoryId);
    }
}

// Acts on the highlighted cell, so without a highlight there is nothing to unlock.
void ShopView::OnUnlockClicked() {
    if (ShopListElement* cell = selectedShopListElement_.Get();
        cell != nullptr && shopController_ != nullptr) {
        shopController_->UnlockItem(cell->Item());
    }
}

void ShopView::OnUnlockRandomWithReward() {
    if (shopController_ != nullptr) {
        shopController_->UnlockRandomWithReward();
    }
}

void ShopView::OnPageChanged(int page) {
    // The dots follow the pages; the category is that of the page now shown (looked up by page index).
    if (PageIndicator* dots = pageIndicator.Get()) {
        dots->SelectPage(page);
    }
    if (shopViewListener != nullptr && !pages_.empty()) {
        // Only the lookup is clamped; the listener still receives the page number as given. With
        // three pages, page 5 reads the category of index 2, and page -1 that of index 0.
        const auto index = static_cast<std::size_t>(std::clamp(page, 0, static_cast<int>(pages_.size()) - 1));
        shopViewListener->OnPageChanged(page, pages_[index]->CategoryId());
    }
}

// Gives -1 when there are no pages. Without a pager the first page counts as the current one.
int ShopView::CurrentCategory() const {
    if (pages_.empty()) {
        return -1;
    }
    const int page = scrollPager.Get() != nullptr ? scrollPager.Get()->CurrentPage() : 0;
    return pages_[static_cast<std::size_t>(std::clamp(page, 0, static_cast<int>(pages_.size()) - 1))]
        ->CategoryId();
}

// Read from the dots rather than the pager, so without a page indicator it is 0.
int ShopView::SelectedPage() const {
    return pageIndicator.Get() != nullptr ? pageIndicator.Get()->SelectedPage() : 0;
}

// ---- the default screen ----

ShopViewParts BuildShopView(engine::Transform& parent, engine::Transform& poolHolder,
                            ShopController& controller, PreviewFactory preview, std::string defaultSection,
                            std::function<void(ShopListElement&)> decorateCell) {
    using engine::Color;
    using engine::GameObject;
    namespace ui = engine::ui;
    // The view keeps plain pointers to the two pools stored here and to the controller, so the
    // caller must hold on to the result, and keep the controller alive, for as long as the view is
    // in use.
    ShopViewParts parts;

    GameObject& root = ui::CreateUiObject("ShopView", parent, {0, 0}, {1, 1});
    auto& shade = root.AddComponent<ui::Image>();
    shade.SetColor(Color(0.07f, 0.06f, 0.09f, 0.94f));  // also keeps touches off the game below

    GameObject& previewArea = ui::CreateUiObject("Preview", root.transform(), {0.2f, 0.6f}, {0.8f, 0.86f});
    auto& drawer = previewArea.AddComponent<ItemPreviewDrawer>();
    drawer.root = &previewArea.transform();
    drawer.SetFactory(std::move(preview));

    GameObject& pagerObject = ui::CreateUiObject("Pager", root.transform(), {0.0f, 0.24f}, {1.0f, 0.56f});
    auto& hit = pagerObject.AddComponent<ui::Image>();
    hit.SetColor(Color(1, 1, 1, 0));  // invisible, but takes the drags between cells
    auto& pager = pagerObject.AddComponent<ui::PageScroller>();

    GameObject& dotsObject = ui::CreateUiObject("Dots", root.transform(), {0.3f, 0.2f}, {0.7f, 0.23f});
    auto& dotsLayout = dotsObject.AddComponent<ui::LayoutGroup>(ui::LayoutAxis::Horizontal);
    dotsLayout.SetSpacing({24, 0});
    dotsLayout.SetPadding({150, 0, 0, 0});
    auto& dots = dotsObject.AddComponent<PageIndicator>();
    dots.Setup([](engine::Transform& dotParent) -> ui::Toggle& {
        GameObject& dot = ui::CreateUiObject("Dot", dotParent);
        static_cast<ui::RectTransform&>(dot.transform()).SetSizeDelta({36, 36});
        auto& image = dot.AddComponent<ui::Image>();
        image.SetRaycastTarget(false);
        // Ties the dot's colour to its toggle state, so the indicator only has to switch toggles
        // and never handles colours.
        struct Dot final : ui::Toggle {
            void OnIsOnChanged(bool on) override {
                if (auto* img = gameObject().GetComponent<ui::Image>()) {
                    img->SetColor(on ? Color(1.0f, 0.78f, 0.2f, 1) : Color(0.45f, 0.45f, 0.5f, 1));
                }
            }
        };
        auto& toggle = dot.AddComponent<Dot>();
        // Gives a new dot the same grey that OnIsOnChanged uses for off, without waiting for a
        // first change.
        image.SetColor(Color(0.45f, 0.45f, 0.5f, 1));
        return toggle;
    });

    const auto makePage = [](engine::Transform& holder) -> GameObject& {
        GameObject& page = ui::CreateUiObject("ShowroomPage", holder);
        auto& grid = page.AddComponent<ui::LayoutGroup>(ui::LayoutAxis::Grid);
        // Two columns of 300 with a gap of 40 make a row 640 wide; two rows of 250 with the same
        // gap are 540 high.
        grid.SetColumns(2);
        grid.SetCellSize({300, 250});
        grid.SetSpacing({40, 40});
        grid.SetPadding({210, 0, 40, 0});
        page.AddComponent<ShopShowroomPage>();
        return page;
    };
    // The pool keeps this function and calls it whenever it runs out of cells, long after this
    // call has returned, so decorateCell is captured by value.
    const auto makeCell = [decorateCell](engine::Transform& holder) -> GameObject& {
        GameObject& cell = ui::CreateUiObject("ShopListElement", holder);
        static_cast<ui::RectTransform&>(cell.transform()).SetSizeDelta({300, 250});
        GameObject& selection = ui::CreateUiObject("Selection", cell.transform(), {0, 0}, {1, 1}, {16, 16});
        selection.AddComponent<ui::Image>().SetColor(Color(1.0f, 0.78f, 0.2f, 1));
        // This image stays a touch target, while Back, Icon, Lock and Price switch theirs off so
        // that they do not catch touches meant for the cell.
        auto& back = cell.AddComponent<ui::Image>();
        back.SetColor(Color(0.2f, 0.19f, 0.24f, 1));
        GameObject& inner = ui::CreateUiObject("Back", cell.transform(), {0, 0}, {1, 1});
        inner.AddComponent<ui::Image>().SetColor(Color(0.2f, 0.19f, 0.24f, 1));
        inner.GetComponent<ui::Image>()->SetRaycastTarget(false);
        GameObject& icon = ui::CreateUiObject("Icon", cell.transform(), {0.15f, 0.2f}, {0.85f, 0.9f});
        auto& iconImage = icon.AddComponent<ui::Image>();
        iconImage.SetPreserveAspect(true);
        iconImage.SetRaycastTarget(false);
        GameObject& lock = ui::CreateUiObject("Lock", cell.transform(), {0, 0}, {1, 1});
        auto& lockImage = lock.AddComponent<ui::Image>();
        lockImage.SetColor(Color(0, 0, 0, 0.55f));
        lockImage.SetRaycastTarget(false);
        GameObject& price = ui::CreateUiObject("Price", cell.transform(), {0, 0}, {1, 0.24f});
        auto& priceText = price.AddComponent<ui::Text>();
        priceText.SetFontSize(40);
        priceText.SetAlignment(ui::TextAnchor::MiddleCenter);
        priceText.SetColor(Color(1.0f, 0.85f, 0.3f, 1));
        priceText.SetRaycastTarget(false);
        auto& element = cell.AddComponent<ShopListElement>();
        element.selection = &selection;
        element.itemIcon = &iconImage;
        element.lockState = &lock;
        element.priceHolder = &price;
        element.cost = &priceText;
        element.decorate = decorateCell;
        selection.SetActive(false);
        return cell;
    };
    // These are starting sizes, not limits, since Spawn makes more when needed. With four items to
    // a page, 16 cells fill the 4 pages exactly.
    parts.pagePool = std::make_unique<ShopObjectPool>(poolHolder, makePage, 4);
    parts.cellPool = std::make_unique<ShopObjectPool>(poolHolder, makeCell, 16);

    auto& view = root.AddComponent<ShopView>();
    // Set before Construct, which copies it into the current section if that is still empty.
    view.defaultShopInventoryCategory = std::move(defaultSection);
    view.scrollPager = &pager;
    view.pageIndicator = &dots;
    view.itemPreviewDrawer = &drawer;
    view.Construct(controller, *parts.pagePool, *parts.cellPool);
    parts.view = &view;
    // Starts hidden; Show activates the object.
    root.SetActive(false);
    return parts;
}

}  // namespace fw::shop
