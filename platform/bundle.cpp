#include "platform/bundle.h"

#include "platform/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <algorithm>
#include <cstdlib>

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

std::vector<std::string> BundleLocalizations() {
  std::vector<std::string> out;
  std::string dir = ResourcesDir();
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      const std::string suffix = ".lproj";
      if (name.size() > suffix.size() &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        struct stat st {};
        if (stat((dir + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
          out.push_back(name.substr(0, name.size() - suffix.size()));
      }
    }
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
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
