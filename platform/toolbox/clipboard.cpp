#include "platform/toolbox/clipboard.h"

#include <map>

namespace bw::platform {

namespace {

class InProcessClipboard final : public ClipboardBackend {
 public:
  bool Clear() override {
    flavors_.clear();
    return true;
  }
  bool Put(uint32_t flavor, const void* data, size_t size) override {
    if (data == nullptr && size != 0) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    flavors_[flavor].assign(bytes, bytes + size);
    return true;
  }
  int64_t Size(uint32_t flavor) override {
    auto it = flavors_.find(flavor);
    return it == flavors_.end() ? -1 : static_cast<int64_t>(it->second.size());
  }
  bool Get(uint32_t flavor, std::vector<uint8_t>& out) override {
    auto it = flavors_.find(flavor);
    if (it == flavors_.end()) return false;
    out = it->second;
    return true;
  }

 private:
  std::map<uint32_t, std::vector<uint8_t>> flavors_;
};

InProcessClipboard& Local() {
  static InProcessClipboard clipboard;
  return clipboard;
}

ClipboardBackend*& Installed() {
  static ClipboardBackend* backend = nullptr;
  return backend;
}

ClipboardBackend& Current() {
  ClipboardBackend* b = Installed();
  return b != nullptr ? *b : Local();
}

struct Promise {
  ClipboardPromise provider;
  void* context;
};

std::map<uint32_t, Promise>& Promises() {
  static std::map<uint32_t, Promise> promises;
  return promises;
}

// Keeps a pending promise of the flavour (once; the provider may put other
// flavours or clear the clipboard while it runs).
void Resolve(uint32_t flavor) {
  auto it = Promises().find(flavor);
  if (it == Promises().end()) return;
  Promise p = it->second;
  Promises().erase(it);
  p.provider(flavor, p.context);
}

uint32_t& ChangeCount() {
  static uint32_t count = 0;
  return count;
}

}  // namespace

void SetClipboardBackend(ClipboardBackend* backend) {
  Installed() = backend;
}

uint32_t ClipboardChangeCount() {
  return ChangeCount();
}

bool SynchronizeClipboard() {
  if (!Current().Synchronize()) return false;
  ++ChangeCount();
  Promises().clear();
  return true;
}

bool ClearClipboard() {
  ++ChangeCount();
  Promises().clear();
  return Current().Clear();
}

bool PutClipboardFlavor(uint32_t flavor, const void* data, size_t size) {
  Promises().erase(flavor);
  return Current().Put(flavor, data, size);
}

int64_t ClipboardFlavorSize(uint32_t flavor) {
  Resolve(flavor);
  return Current().Size(flavor);
}

bool GetClipboardFlavor(uint32_t flavor, std::vector<uint8_t>& out) {
  Resolve(flavor);
  return Current().Get(flavor, out);
}

bool PromiseClipboardFlavor(uint32_t flavor, ClipboardPromise provider, void* context) {
  if (provider == nullptr) return false;
  Promises()[flavor] = Promise{provider, context};
  return true;
}

bool ClipboardFlavorPromised(uint32_t flavor) {
  return Promises().count(flavor) != 0;
}

void reset_clipboard_for_tests() {
  Installed() = nullptr;
  Promises().clear();
  Local().Clear();
}

}  // namespace bw::platform
