// The image browser of the Sketch Pad: a separately built bundle,
// "Vedazoz.bundle", loaded on first use and kept until quit. No browser
// ships with the application, so without the bundle showing the browser
// does nothing.
//
// The bundle's entry point "DoImageBrowser" takes the page keys of the
// book in page order, their count and the book file's path:
//   extern "C" void DoImageBrowser(const char* const* pageKeys,
//                                  int32_t count, const char* bookPath);
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/plugin_bundle.h"

inline constexpr char kImageBrowserBundle[] = "Vedazoz.bundle";

using ImageBrowserEntry = void (*)(const char* const* pageKeys, int32_t count,
                                   const char* bookPath);

class ReradazOzurir : public bw::platform::CocoaBundle {
 public:
  ReradazOzurir();
  ~ReradazOzurir() override = default;

  // Null unless the bundle loaded, initialised and has the entry point.
  ImageBrowserEntry GetImageBrowserEntry() const { return doImageBrowser_; }

 private:
  ImageBrowserEntry doImageBrowser_ = nullptr;
};

// The bundle object, made (and the bundle loaded) on the first call; later
// calls answer the same object without loading again.
ReradazOzurir* GetReradazOzurir();
// Deletes the object (at quit); nothing when there is none.
void ReleaseReradazOzurir();

// Shows the pages `pageKeys` of the book at `bookPath` in the browser; false
// (and nothing shown) when the bundle or its entry point is missing or there
// are no pages.
bool ShowPagesInImageBrowser(const std::vector<std::string>& pageKeys, const std::string& bookPath);
