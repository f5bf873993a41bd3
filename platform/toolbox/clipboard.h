// The clipboard, as flavours of bytes under four-character type codes
// ('TEXT', 'PICT', ...).
//
// The clipboard behind these calls is a backend. Until a window system
// installs its own (the X11 selections come with the window subsystems), the
// clipboard is private to this process: what is put can be read back by the
// same run, and nothing reaches other programs.
//
// A flavour may also be promised: the provider is called to put it the
// first time the flavour is read or sized, and the promise is then gone
// whether it was kept or refused. Clearing or putting the flavour drops the
// promise unread.
//
// Main thread only.
#pragma once

#include "platform/os/endian.h"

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
  // Brings this process's view of the clipboard up to date with the system;
  // true when another program has put something there since the last call.
  // The in-process clipboard never changes behind our back.
  virtual bool Synchronize() { return false; }
};

// Installs a backend (not owned); null returns to the in-process clipboard.
void SetClipboardBackend(ClipboardBackend* backend);

bool ClearClipboard();
bool PutClipboardFlavor(uint32_t flavor, const void* data, size_t size);
int64_t ClipboardFlavorSize(uint32_t flavor);
bool GetClipboardFlavor(uint32_t flavor, std::vector<uint8_t>& out);

// Type codes of the image and text flavours.
constexpr uint32_t kFlavorText = FourCC("TEXT");
constexpr uint32_t kFlavorUTF8Text = FourCC("utf8");
constexpr uint32_t kFlavorPDF = FourCC("PDF ");
constexpr uint32_t kFlavorTIFF = FourCC("TIFF");
constexpr uint32_t kFlavorPICT = FourCC("PICT");

// Puts the flavour when called (PutClipboardFlavor); false when it refuses.
using ClipboardPromise = bool (*)(uint32_t flavor, void* context);
// Promises the flavour (replacing any earlier promise of it; callers clear
// the clipboard first); false when the provider is null.
bool PromiseClipboardFlavor(uint32_t flavor, ClipboardPromise provider, void* context);
// True while the flavour is promised and not yet resolved.
bool ClipboardFlavorPromised(uint32_t flavor);

// Counts the times the clipboard was emptied through ClearClipboard or
// taken over by another program (seen by SynchronizeClipboard), so that a
// program can tell whether what it put there is still there.
uint32_t ClipboardChangeCount();

// Synchronises with the system clipboard before a use. When another program
// has taken it over, the change count moves on and this process's pending
// promises are dropped (what they promised is no longer there); returns
// true then.
bool SynchronizeClipboard();

// Tests only: empties the in-process clipboard and uninstalls any backend.
void reset_clipboard_for_tests();

}  // namespace bw::platform
