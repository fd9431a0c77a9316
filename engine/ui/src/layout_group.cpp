/*
 * Arranges the active rectangle children of a node in a row, a column or a grid. Setters do no
 * layout themselves: they raise dirty_, and LateUpdate runs Apply when that flag is up or when a
 * hash of the current sizes and positions differs from the one stored after the last Apply. Apply
 * first resizes its own rectangle if asked to, then walks the children in sibling order and pins
 * each one. ContentSize and Apply share GridColumns and ForEachChild, so measuring and placing
 * agree on which children count and how the grid wraps.
 */
#include "engine/ui/layout_group.h"

#include <bit>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

namespace {

// Skips null children, plain transforms and inactive objects, so a hidden child leaves no gap. The
// child count is read once up front, so fn must not add or remove children.
template <typename Fn>
void ForEachChild(const Transform& parent, Fn&& fn) {
    const std::size_t count = parent.ChildCount();
    for (std::size_t i = 0; i < count; ++i) {
        Transform* t = parent.GetChild(i);
        RectTransform* child = t != nullptr ? AsRect(*t) : nullptr;
        if (child != nullptr && child->gameObject().ActiveSelf()) {
            fn(*child);
        }
    }
}

// Pins a child to the parent's top-left corner with its rectangle's top-left at (left, -top).
void Place(RectTransform& child, float left, float top, Vector2 size) {
    // With both anchors on one point the parent's size adds nothing, so sizeDelta is the full
    // size. The position is that of the pivot, hence the pivot terms: left 10, top 20, size 100x40
    // and a centred pivot give (60, -40).
    child.SetAnchors({0, 1}, {0, 1});
    child.SetSizeDelta(size);
    const Vector2 pivot = child.Pivot();
    child.SetAnchoredPosition({left + pivot.x * size.x, -top - (1.0f - pivot.y) * size.y});
}

// The result depends on the order of the values, so two children swapping places changes the hash.
std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
    return (h ^ v) * 1099511628211ull;
}
std::uint64_t Bits(float f) {
    // Hashes the exact bit pattern, so even the smallest change in a float counts, and 0.0 differs
    // from -0.0.
    return std::bit_cast<std::uint32_t>(f);
}

}  // namespace

RectTransform* LayoutGroup::Own() const {
    return AsRect(transform());
}

void LayoutGroup::SetAxis(LayoutAxis axis) {
    axis_ = axis;
    dirty_ = true;
}
void LayoutGroup::SetPadding(const LayoutPadding& padding) {
    padding_ = padding;
    dirty_ = true;
}
void LayoutGroup::SetSpacing(Vector2 spacing) {
    spacing_ = spacing;
    dirty_ = true;
}
void LayoutGroup::SetCellSize(Vector2 size) {
    cellSize_ = size;
    dirty_ = true;
}
void LayoutGroup::SetColumns(int columns) {
    // Zero means that GridColumns derives the count from the width; negative input is folded into
    // that case.
    columns_ = columns < 0 ? 0 : columns;
    dirty_ = true;
}
void LayoutGroup::SetFitContent(bool fit) {
    fitContent_ = fit;
    dirty_ = true;
}

void LayoutGroup::OnEnable() {
    dirty_ = true;
}

// The result is at least 1, which the divisions by it in ContentSize and Apply rely on.
int LayoutGroup::GridColumns(float width) const {
    if (columns_ > 0) {
        return columns_;
    }
    const float step = cellSize_.x + spacing_.x;
    // n cells need only n - 1 gaps, so one spacing is added back before dividing. Width 320,
    // padding 10 on both sides, cell 90 and spacing 10 give 310 / 100, so 3 columns, which take
    // 290 of the 300 inside the padding.
    const float available = width - padding_.left - padding_.right + spacing_.x;
    const int fit = step > 0.0f ? static_cast<int>(std::floor(available / step)) : 1;
    return fit < 1 ? 1 : fit;
}

Vector2 LayoutGroup::ContentSize() const {
    const RectTransform* own = Own();
    int n = 0;
    float sumW = 0;
    float sumH = 0;
    float maxW = 0;
    float maxH = 0;
    ForEachChild(transform(), [&](RectTransform& c) {
        const Vector2 s = c.Size();
        ++n;
        sumW += s.x;
        sumH += s.y;
        maxW = std::max(maxW, s.x);
        maxH = std::max(maxH, s.y);
    });
    const float padW = padding_.left + padding_.right;
    const float padH = padding_.top + padding_.bottom;
    // Gaps lie between children only; the test keeps an empty group from getting a negative gap
    // count.
    const float gaps = n > 1 ? static_cast<float>(n - 1) : 0.0f;
    switch (axis_) {
        case LayoutAxis::Horizontal:
            return {padW + sumW + spacing_.x * gaps, padH + maxH};
        case LayoutAxis::Vertical:
            return {padW + maxW, padH + sumH + spacing_.y * gaps};
        case LayoutAxis::Grid: {
            const int cols = GridColumns(own != nullptr ? own->Size().x : 0.0f);
            const int usedCols = n < cols ? n : cols;
            // Rounds up, so a part-filled last row counts in full: 7 children in 3 columns give (7
            // + 2) / 3 = 3 rows.
            const int rows = n == 0 ? 0 : (n + cols - 1) / cols;
            const auto span = [](int count, float cell, float gap) {
                return count == 0 ? 0.0f
                                  : static_cast<float>(count) * cell + static_cast<float>(count - 1) * gap;
            };
            return {padW + span(usedCols, cellSize_.x, spacing_.x),
                    padH + span(rows, cellSize_.y, spacing_.y)};
        }
    }
    return {};
}

void LayoutGroup::Apply() {
    RectTransform* own = Own();
    if (own == nullptr) {
        return;
    }
    // Runs before placement because the column count below is read from the resulting size. A row
    // fits its width only; a column or grid fits its height only, so the width that decides the
    // grid's columns is left as it was.
    if (fitContent_) {
        const Vector2 content = ContentSize();
        const Vector2 size = own->Size();
        own->SetSize(axis_ == LayoutAxis::Horizontal ? Vector2{content.x, size.y}
                                                     : Vector2{size.x, content.y});
    }
    float along = axis_ == LayoutAxis::Horizontal ? padding_.left : padding_.top;
    int index = 0;
    const int cols = axis_ == LayoutAxis::Grid ? GridColumns(own->Size().x) : 1;
    ForEachChild(transform(), [&](RectTransform& c) {
        switch (axis_) {
            case LayoutAxis::Horizontal: {
                const Vector2 s = c.Size();
                Place(c, along, padding_.top, s);
                along += s.x + spacing_.x;
                break;
            }
            case LayoutAxis::Vertical: {
                const Vector2 s = c.Size();
                Place(c, padding_.left, along, s);
                along += s.y + spacing_.y;
                break;
            }
            case LayoutAxis::Grid: {
                const int col = index % cols;
                const int row = index / cols;
                // Grid children are forced to the cell size, while rows and columns keep each
                // child's own size. With 3 columns, index 4 lands in column 1 of row 1.
                Place(c, padding_.left + static_cast<float>(col) * (cellSize_.x + spacing_.x),
                      padding_.top + static_cast<float>(row) * (cellSize_.y + spacing_.y), cellSize_);
                break;
            }
        }
        ++index;
    });
    dirty_ = false;
    // Taken after the children were moved, so that this pass's own writes don't look like an
    // outside change and trigger another one.
    fingerprint_ = Fingerprint();
}

// Covers the group's size plus the size, position and number of active children. A child moved or
// resized by other code therefore gets laid out again.
std::uint64_t LayoutGroup::Fingerprint() const {
    std::uint64_t h = 14695981039346656037ull;
    if (const RectTransform* own = Own()) {
        const Vector2 s = own->Size();
        h = Mix(Mix(h, Bits(s.x)), Bits(s.y));
    }
    std::uint64_t count = 0;
    ForEachChild(transform(), [&h, &count](RectTransform& c) {
        const Vector2 s = c.Size();
        const Vector2 p = c.AnchoredPosition();
        h = Mix(Mix(Mix(Mix(h, Bits(s.x)), Bits(s.y)), Bits(p.x)), Bits(p.y));
        ++count;
    });
    return Mix(h, count);
}

void LayoutGroup::LateUpdate() {
    // A raised flag skips the hashing, as Apply computes a fresh fingerprint anyway.
    if (dirty_ || Fingerprint() != fingerprint_) {
        Apply();
    }
}

}  // namespace engine::ui
