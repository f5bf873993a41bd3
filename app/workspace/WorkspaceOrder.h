// The order a workspace gives the items of one content kind: the children
// of the workspace element for (kind, sub-key), each naming an item, with
// its label and whether the workspace shows it. The selectors and list
// panels above ask for it when they reload and arrange their items by it.
//
// The element tree is read by the workspace manager, which installs the
// lookup once it holds a workspace; until then (and for a kind the
// workspace has no element for) there is no order and the items keep
// theirs.
//
// Main thread only.
#pragma once

#include <string>
#include <vector>

struct WorkspaceOrderEntry {
  std::string name;  // the item's name, system encoding
  std::string label;
  bool visible = true;
};

// Fills `children` and answers true when the workspace has an element for
// the kind and sub-key.
using WorkspaceOrderLookup = bool (*)(const std::string& kind, const std::string& sub_key,
                                      std::vector<WorkspaceOrderEntry>* children);
void set_workspace_order_lookup(WorkspaceOrderLookup lookup);
bool workspace_content_order(const std::string& kind, const std::string& sub_key,
                             std::vector<WorkspaceOrderEntry>* children);
