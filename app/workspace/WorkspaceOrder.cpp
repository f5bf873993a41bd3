#include "app/workspace/WorkspaceOrder.h"

namespace {
WorkspaceOrderLookup& installed() {
  static WorkspaceOrderLookup lookup = nullptr;
  return lookup;
}
}  // namespace

void set_workspace_order_lookup(WorkspaceOrderLookup lookup) {
  installed() = lookup;
}

bool workspace_content_order(const std::string& kind, const std::string& sub_key,
                             std::vector<WorkspaceOrderEntry>* children) {
  if (children != nullptr) children->clear();
  return installed() != nullptr && children != nullptr && installed()(kind, sub_key, children);
}
