#include "platform/web/page_frame.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "platform/os/paths.h"
#include "platform/os/url.h"
#include "platform/web/static_page_frame.h"

namespace bw::platform::web {

namespace {

struct FrameGlobals {
  PageFrameMaker maker = nullptr;
  UrlProtocolHandler handler = nullptr;
};
FrameGlobals& globals() {
  static FrameGlobals g;
  return g;
}

// The scheme of an absolute address in lower case; empty for a relative one.
std::string scheme_of(const std::string& address) {
  if (address.empty() || std::isalpha(static_cast<unsigned char>(address[0])) == 0) return {};
  for (size_t i = 1; i < address.size(); ++i) {
    const char c = address[i];
    if (c == ':') {
      std::string s = address.substr(0, i);
      for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      return s;
    }
    if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '+' && c != '-' && c != '.')
      return {};
  }
  return {};
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string without_query(const std::string& address) {
  const size_t cut = address.find_first_of("?#");
  return cut == std::string::npos ? address : address.substr(0, cut);
}

}  // namespace

std::unique_ptr<PageFrame> CreatePageFrame(const QDRect& global, bool scrolling) {
  if (globals().maker != nullptr) return globals().maker(global, scrolling);
  return std::make_unique<StaticPageFrame>(global, scrolling);
}

void set_page_frame_maker_for_tests(PageFrameMaker maker) {
  globals().maker = maker;
}

void SetUrlProtocolHandler(UrlProtocolHandler handler) {
  globals().handler = handler;
}

UrlProtocolHandler url_protocol_handler() {
  return globals().handler;
}

std::string FileAddress(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "file://";
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) != 0 || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::string PathOfFileAddress(const std::string& address) {
  if (scheme_of(address) != "file") return {};
  std::string rest = without_query(address.substr(5));
  if (rest.compare(0, 2, "//") == 0) {
    // "file://host/path": only the local host (empty or "localhost").
    const size_t slash = rest.find('/', 2);
    const std::string host =
        rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
    if (!host.empty() && host != "localhost") return {};
    rest = slash == std::string::npos ? std::string("/") : rest.substr(slash);
  }
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '%' && i + 2 < rest.size()) {
      const int hi = hex_value(rest[i + 1]), lo = hex_value(rest[i + 2]);
      if (hi >= 0 && lo >= 0) {
        path.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    path.push_back(rest[i]);
  }
  return path;
}

std::string ResolveAddress(const std::string& base, const std::string& relative) {
  if (relative.empty()) return base;
  if (!scheme_of(relative).empty()) return relative;
  if (relative[0] == '?') return without_query(base) + relative;
  if (relative[0] == '#') {
    const size_t hash = base.find('#');
    return (hash == std::string::npos ? base : base.substr(0, hash)) + relative;
  }
  const std::string base_path = PathOfFileAddress(base);
  if (base_path.empty()) return relative;
  // The relative part's own query stays with it, unescaped parts as given.
  const size_t q = relative.find_first_of("?#");
  const std::string rel_path = q == std::string::npos ? relative : relative.substr(0, q);
  const std::string tail = q == std::string::npos ? std::string() : relative.substr(q);
  std::filesystem::path joined = rel_path[0] == '/'
                                     ? std::filesystem::path(rel_path)
                                     : std::filesystem::path(base_path).parent_path() / rel_path;
  return FileAddress(joined.lexically_normal().string()) + tail;
}

bool IsLocalResourceAddress(const std::string& address) {
  const std::string path = PathOfFileAddress(address);
  if (path.empty()) return false;
  std::error_code ec;
  const std::filesystem::path page = std::filesystem::weakly_canonical(path, ec);
  if (ec) return false;
  const std::filesystem::path root = std::filesystem::weakly_canonical(ResourcesDir(), ec);
  if (ec || root.empty()) return false;
  const auto [r, p] = std::mismatch(root.begin(), root.end(), page.begin(), page.end());
  // Inside, not the folder itself; a trailing empty component of the root
  // ("dir/") counts as its end.
  return (r == root.end() || (std::next(r) == root.end() && r->empty())) && p != page.end();
}

LinkOutcome FollowLink(PageFrame& frame, const std::string& page_address, const std::string& href,
                       bool new_window) {
  if (href.empty()) return LinkOutcome::kIgnored;
  const std::string target = ResolveAddress(page_address, href);
  const std::string scheme = scheme_of(target);
  if (scheme == "brushwerk") {
    if (!IsLocalResourceAddress(page_address)) return LinkOutcome::kRefused;
    if (globals().handler == nullptr) return LinkOutcome::kIgnored;
    globals().handler(target.c_str());
    return LinkOutcome::kCommand;
  }
  if (new_window || scheme == "http" || scheme == "https" || scheme == "ftp" ||
      scheme == "mailto") {
    return OpenURLWithDefaultApplication(target) == 0 ? LinkOutcome::kExternal
                                                      : LinkOutcome::kIgnored;
  }
  if (scheme == "file") {
    frame.Load(target, frame.scrolling());
    return LinkOutcome::kLoaded;
  }
  return LinkOutcome::kIgnored;
}

}  // namespace bw::platform::web
