#pragma once
// Something that can sit in the inventory (a shop item, a skin): it is known there by its id.

#include <string>

namespace fw::profile {

class IInventoryItem {
  public:
    virtual ~IInventoryItem() = default;
    virtual std::string InventoryId() const = 0;
};

}  // namespace fw::profile
