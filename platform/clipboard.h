// The clipboard, as flavours of bytes under four-character type codes
// ('TEXT', 'PICT', ...).
//
// The clipboard behind these calls is a backend. Until a window system
// installs its own (the X11 selections come with the window subsystems), the
// clipboard is private to this process: what is put can be read back by the
// same run, and nothing reaches other programs.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bw::platform {

class ClipboardBackend {
public:
    virtual ~ClipboardBackend() = default;
    // Empties the clipboard; false when the system refused.
    virtual bool Clear() = 0;
    // Adds (or replaces) one flavour; false when the system refused.
    virtual bool Put(uint32_t flavor, const void* data, size_t size) = 0;
    // The byte size of the flavour, or -1 when the clipboard lacks it.
    virtual int64_t Size(uint32_t flavor) = 0;
    // The flavour's bytes; false when the clipboard lacks it.
    virtual bool Get(uint32_t flavor, std::vector<uint8_t>& out) = 0;
};

// Installs a backend (not owned); null returns to the in-process clipboard.
void SetClipboardBackend(ClipboardBackend* backend);

bool ClearClipboard();
bool PutClipboardFlavor(uint32_t flavor, const void* data, size_t size);
int64_t ClipboardFlavorSize(uint32_t flavor);
bool GetClipboardFlavor(uint32_t flavor, std::vector<uint8_t>& out);

// Tests only: empties the in-process clipboard and uninstalls any backend.
void ResetClipboardForTests();

}  // namespace bw::platform
