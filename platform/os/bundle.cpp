#include "platform/os/bundle.h"

#include "platform/os/file_stamp.h"
#include "platform/os/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace bw::platform {

namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

std::string Normal(std::string s) {
  for (char& c : s) {
    if (c == '-') c = '_';
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return s;
}

// "fr_FR.UTF-8@euro" -> "fr_FR"
std::string StripLocale(std::string s) {
  size_t cut = s.find_first_of(".@");
  if (cut != std::string::npos) s.resize(cut);
  return s;
}

}  // namespace

namespace {

// What a stat of an item says that a listing's answer depends on; a failed
// stat is all zeros.
struct ItemSignature {
  FileStamp stamp;
  uint32_t mode = 0;
  bool operator==(const ItemSignature&) const = default;
};

ItemSignature SignatureOf(const std::string& path) {
  ItemSignature out;
  ReadFileStamp(path, &out.stamp, &out.mode);
  return out;
}

// The last listing of the resources folder: every resource look-up asks for
// the localizations, a dozen and more times in a start. It stands while the
// folder and each "*.lproj" item it had are as they were; a folder changed
// in the last 2 seconds is listed anew each time (its times advance in clock
// ticks, so a change right after the listing could leave them as they were).
struct LocalizationListing {
  std::mutex mutex;  // any thread may look a resource up
  bool known = false;
  std::string dir;
  ItemSignature folder;
  std::vector<std::pair<std::string, ItemSignature>> items;  // every "*.lproj" name
  std::vector<std::string> localizations;
};

LocalizationListing& LastListing() {
  static LocalizationListing listing;
  return listing;
}

std::string ItemPath(const std::string& dir, const std::string& name) {
  std::string path = dir;
  path += '/';
  path += name;
  return path;
}

bool StillHolds(const LocalizationListing& l, const std::string& dir) {
  if (!l.known || l.dir != dir || !(SignatureOf(dir) == l.folder)) return false;
  for (const auto& [name, signature] : l.items)
    if (!(SignatureOf(ItemPath(dir, name)) == signature)) return false;
  return true;
}

int64_t settledNs = kStampSettleNs;

}  // namespace

std::vector<std::string> BundleLocalizations() {
  const std::string dir = ResourcesDir();
  LocalizationListing& last = LastListing();
  std::lock_guard<std::mutex> lock(last.mutex);
  if (StillHolds(last, dir)) return last.localizations;
  LocalizationListing& listing = last;
  listing.items.clear();
  listing.localizations.clear();
  listing.dir = dir;
  listing.folder = SignatureOf(dir);
  std::vector<std::string>& out = listing.localizations;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      const std::string suffix = ".lproj";
      if (name.size() > suffix.size() &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        const ItemSignature item = SignatureOf(ItemPath(dir, name));
        listing.items.emplace_back(name, item);
        if (item.stamp.inode != 0 && S_ISDIR(item.mode))
          out.push_back(name.substr(0, name.size() - suffix.size()));
      }
    }
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  // Kept only when the folder did not change while it was listed either.
  listing.known = StampHeldWhileRead(dir, listing.folder.stamp, settledNs);
  return out;
}

void SetBundleListingSettlingForTests(int64_t ns) {
  std::lock_guard<std::mutex> lock(LastListing().mutex);
  settledNs = ns < 0 ? kStampSettleNs : ns;
  LastListing().known = false;
}

std::vector<std::string> PreferredLocalizations(const std::vector<std::string>& available) {
  std::vector<std::string> wanted;
  if (const char* l = std::getenv("LANGUAGE"); l && *l) {
    std::string all = l;
    size_t start = 0;
    while (start <= all.size()) {
      size_t colon = all.find(':', start);
      std::string one =
          all.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
      if (!one.empty()) wanted.push_back(one);
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  }
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* v = std::getenv(var); v && *v) wanted.push_back(v);

  std::vector<std::string> out;
  auto add = [&](const std::string& name) {
    if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
  };
  for (const std::string& w : wanted) {
    std::string full = Normal(StripLocale(w));
    if (full.empty() || full == "c" || full == "posix") continue;
    std::string language = full.substr(0, full.find('_'));
    for (const std::string& candidate : {full, language})
      for (const std::string& a : available)
        if (Normal(a) == candidate) add(a);
  }
  if (out.empty() && !available.empty()) {
    auto en = std::find_if(available.begin(), available.end(),
                           [](const std::string& a) { return Normal(a) == "en"; });
    add(en != available.end() ? *en : available.front());
  }
  return out;
}

std::string BundleResourcePath(const std::string& name) {
  if (name.empty()) return {};
  std::string dir = ResourcesDir();
  if (Exists(dir + "/" + name)) return dir + "/" + name;
  for (const std::string& loc : PreferredLocalizations(BundleLocalizations())) {
    std::string p = dir + "/" + loc + ".lproj/" + name;
    if (Exists(p)) return p;
  }
  return {};
}

}  // namespace bw::platform
