#include "app/views/ImageBrowserBundle.h"

#include <memory>
#include <new>

namespace image_browser_bundle_detail {

std::unique_ptr<ReradazOzurir>& bundle_object() {
  static std::unique_ptr<ReradazOzurir> object;
  return object;
}

}  // namespace image_browser_bundle_detail

ReradazOzurir::ReradazOzurir() : CocoaBundle(kImageBrowserBundle) {
  if (IsLoaded() && IsInitialised())
    doImageBrowser_ = reinterpret_cast<ImageBrowserEntry>(GetFunction("DoImageBrowser"));
}

ReradazOzurir* GetReradazOzurir() {
  auto& object = image_browser_bundle_detail::bundle_object();
  if (!object) object.reset(new (std::nothrow) ReradazOzurir());
  return object.get();
}

void ReleaseReradazOzurir() {
  image_browser_bundle_detail::bundle_object().reset();
}

bool ShowPagesInImageBrowser(const std::vector<std::string>& pageKeys,
                             const std::string& bookPath) {
  ReradazOzurir* bundle = GetReradazOzurir();
  if (bundle == nullptr || !bundle->IsInitialised()) return false;
  const ImageBrowserEntry entry = bundle->GetImageBrowserEntry();
  if (entry == nullptr || pageKeys.empty()) return false;
  std::vector<const char*> keys;
  keys.reserve(pageKeys.size());
  for (const std::string& k : pageKeys) keys.push_back(k.c_str());
  entry(keys.data(), int32_t(keys.size()), bookPath.c_str());
  return true;
}
