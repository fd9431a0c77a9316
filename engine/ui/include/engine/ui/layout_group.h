#pragma once
// LayoutGroup: places the active children of its RectTransform in a row, a column or a grid, from the
// top-left corner, with padding and spacing. Optionally the group's own rectangle grows to fit what it
// holds (a scroll area's content that gets longer with every cell).
//
// The layout runs in LateUpdate when something may have changed (children added, removed, toggled or
// resized; settings changed) and at once through Apply(). Children are pinned to the top-left corner
// (anchors (0, 1)); their pivots are kept. A grid also sizes its children to the cell size.
//
// Ownership: component owned by its GameObject; it only writes its own and its children's layout.

#include <engine/core/component.h>
#include <engine/math.h>

#include <cstdint>

namespace engine::ui {

class RectTransform;

enum class LayoutAxis : std::uint8_t { Horizontal, Vertical, Grid };

struct LayoutPadding {
    float left = 0;
    float right = 0;
    float top = 0;
    float bottom = 0;
};

class LayoutGroup : public Component {
  public:
    explicit LayoutGroup(LayoutAxis axis = LayoutAxis::Vertical) : axis_(axis) {}

    LayoutAxis Axis() const { return axis_; }
    void SetAxis(LayoutAxis axis);
    const LayoutPadding& Padding() const { return padding_; }
    void SetPadding(const LayoutPadding& padding);
    // Gap between neighbours (x between columns, y between rows; a row or column uses its axis).
    Vector2 Spacing() const { return spacing_; }
    void SetSpacing(Vector2 spacing);
    // Grid only: every child takes this size.
    Vector2 CellSize() const { return cellSize_; }
    void SetCellSize(Vector2 size);
    // Grid only: fixed number of columns; 0 fits as many as the width allows (at least one).
    int Columns() const { return columns_; }
    void SetColumns(int columns);
    // Grow (or shrink) the group's rectangle along the flow to fit the children: width for a row,
    // height for a column or grid.
    bool FitContent() const { return fitContent_; }
    void SetFitContent(bool fit);

    // Lays the children out now.
    void Apply();
    // Size the children need along both axes, padding included (what FitContent applies).
    Vector2 ContentSize() const;

  protected:
    void OnEnable() override;
    void LateUpdate() override;
    void OnTransformChildrenChanged() override { dirty_ = true; }

  private:
    RectTransform* Own() const;
    int GridColumns(float width) const;
    // Cheap fingerprint of the children's count, activity and sizes, to notice changes.
    std::uint64_t Fingerprint() const;

    LayoutAxis axis_;
    LayoutPadding padding_;
    Vector2 spacing_{};
    Vector2 cellSize_{100, 100};
    int columns_ = 0;
    bool fitContent_ = false;
    bool dirty_ = true;
    std::uint64_t fingerprint_ = 0;
};

}  // namespace engine::ui
