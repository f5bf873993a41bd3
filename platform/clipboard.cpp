#include "platform/clipboard.h"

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

}  // namespace

void SetClipboardBackend(ClipboardBackend* backend) { Installed() = backend; }

bool ClearClipboard() { return Current().Clear(); }

bool PutClipboardFlavor(uint32_t flavor, const void* data, size_t size) {
    return Current().Put(flavor, data, size);
}

int64_t ClipboardFlavorSize(uint32_t flavor) { return Current().Size(flavor); }

bool GetClipboardFlavor(uint32_t flavor, std::vector<uint8_t>& out) {
    return Current().Get(flavor, out);
}

void ResetClipboardForTests() {
    Installed() = nullptr;
    Local().Clear();
}

}  // namespace bw::platform
