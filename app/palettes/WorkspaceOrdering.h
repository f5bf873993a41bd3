// Arranging a selector's or list panel's items in the order a workspace
// element gives (app/workspace/WorkspaceOrder.h): each child takes the
// first not yet taken item of its name; a shown child labels it and
// appends it, a hidden child's first item is set aside and any later one
// deleted; items no child names follow in their old order. A result that
// would be empty gets the set-aside item back, so a list never loses its
// last item; otherwise the set-aside item is deleted.
//
// Names are looked up through an index of the old items (first
// occurrence first), so an element of m children over n items costs
// O(n + m), not the O(n x m) of a search per child.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/workspace/WorkspaceOrder.h"

namespace palettes {

// NameOf(const Item&) -> std::string; Label(Item&, const std::string&).
template <typename Item, typename NameOf, typename Label>
void order_items_by_workspace(std::vector<std::unique_ptr<Item>>& items,
                              const std::vector<WorkspaceOrderEntry>& children, NameOf name_of,
                              Label label) {
  std::unordered_map<std::string, std::deque<size_t>> by_name;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i]) by_name[name_of(*items[i])].push_back(i);
  std::vector<std::unique_ptr<Item>> ordered;
  ordered.reserve(items.size());
  std::vector<bool> taken(items.size(), false);
  std::unique_ptr<Item> set_aside;
  bool hidden_seen = false;
  for (const WorkspaceOrderEntry& child : children) {
    auto found = by_name.find(child.name);
    if (found == by_name.end() || found->second.empty()) continue;
    const size_t index = found->second.front();
    found->second.pop_front();
    taken[index] = true;
    std::unique_ptr<Item> item = std::move(items[index]);
    if (child.visible) {
      label(*item, child.label);
      ordered.push_back(std::move(item));
    } else if (!hidden_seen) {
      hidden_seen = true;
      set_aside = std::move(item);
    }
  }
  // Null rows are named by no child and keep their place in the order.
  for (size_t i = 0; i < items.size(); ++i)
    if (!taken[i]) ordered.push_back(std::move(items[i]));
  if (ordered.empty() && set_aside) ordered.push_back(std::move(set_aside));
  items = std::move(ordered);
}

}  // namespace palettes
