#include "platform/os/form_post.h"

#include <arpa/inet.h>
// The calls go through pointers to the library's functions, which the
// header's checking macros (named as the functions) would not let through.
#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/os/loaded_library.h"

namespace bw::platform {

namespace {

// The transfer library is loaded by the first address parsed or form sent,
// not linked: it and the two dozen libraries it pulls in (TLS, Kerberos,
// LDAP, SSH) held some 5 MB of every run's resident set, for a crash report
// that is seldom sent. Version 4 of its binary interface has been the one
// for every release since 2006.
constexpr const char* kTransferLibrary = "libcurl.so.4";

// Every function used here.
#define BW_TRANSFER_FUNCTIONS(X) \
  X(curl_global_init)            \
  X(curl_easy_init)              \
  X(curl_easy_cleanup)           \
  X(curl_easy_setopt)            \
  X(curl_easy_perform)           \
  X(curl_easy_strerror)          \
  X(curl_easy_getinfo)           \
  X(curl_slist_append)           \
  X(curl_slist_free_all)         \
  X(curl_free)                   \
  X(curl_url)                    \
  X(curl_url_cleanup)            \
  X(curl_url_get)                \
  X(curl_url_set)

struct TransferLibrary {
  // Empty once the library and every function were found and the library
  // set up; otherwise why not, and no function may be called.
  std::string why;
// A member named as the function, of the type its declaration gives it (a
// declarator: the name cannot be parenthesised).
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define BW_TRANSFER_FUNCTION_POINTER(name) decltype(&::name) name = nullptr;
  BW_TRANSFER_FUNCTIONS(BW_TRANSFER_FUNCTION_POINTER)
#undef BW_TRANSFER_FUNCTION_POINTER
};

TransferLibrary load_transfer_library(const std::string& soname) {
  constexpr const char* kWhat = "transfer library";
  TransferLibrary lib;
  void* handle = open_library(soname, kWhat, &lib.why);
  if (handle == nullptr) return lib;
#define BW_TRANSFER_FUNCTION_LOOKUP(name)                                          \
  if (!find_library_function(handle, soname, #name, kWhat, &lib.name, &lib.why)) { \
    close_library(handle);                                                         \
    return lib;                                                                    \
  }
  BW_TRANSFER_FUNCTIONS(BW_TRANSFER_FUNCTION_LOOKUP)
#undef BW_TRANSFER_FUNCTION_LOOKUP
  if (lib.curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
    lib.why = "the transfer library cannot be set up";
  return lib;
}

struct TransferState {
  // The library's name, changed only under the loads' lock.
  std::string name = kTransferLibrary;
  LoadedOnce<TransferLibrary> loads;
};

TransferState& transfer_state() {
  static TransferState state;
  return state;
}

// The library, loaded and set up by the first call of any thread.
const TransferLibrary& library() {
  TransferState& state = transfer_state();
  return state.loads.get([&state] { return load_transfer_library(state.name); });
}

constexpr long kConnectTimeoutSeconds = 10;
constexpr long kTransferTimeoutSeconds = 30;

size_t discard_body(char*, size_t size, size_t count, void*) {
  return size * count;
}

int cancel_check(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* cancel = static_cast<const std::atomic<bool>*>(flag);
  return cancel != nullptr && cancel->load() ? 1 : 0;
}

std::string lowered(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

struct UrlPart {
  const TransferLibrary& lib;
  char* text = nullptr;
  ~UrlPart() { lib.curl_free(text); }
};

}  // namespace

void SetTransferLibraryNameForTests(const std::string& name) {
  TransferState& state = transfer_state();
  state.loads.reload([&] { state.name = name.empty() ? kTransferLibrary : name; });
}

FormPostReply PostFormBody(const std::string& url, const std::string& content_type,
                           const std::string& user_agent, const std::string& body,
                           const std::atomic<bool>* cancel) {
  FormPostReply reply;
  const TransferLibrary& lib = library();
  if (!lib.why.empty()) {
    reply.error = lib.why;
    return reply;
  }
  UrlOrigin origin;
  if (!ParseUrlOrigin(url, &origin)) {
    reply.error = "not an http or https address";
    return reply;
  }
  std::unique_ptr<CURL, void (*)(CURL*)> easy(lib.curl_easy_init(), lib.curl_easy_cleanup);
  if (easy == nullptr) {
    reply.error = "no transfer could be made";
    return reply;
  }
  CURL* c = easy.get();
  curl_slist* headers = nullptr;
  headers = lib.curl_slist_append(headers, ("Content-Type: " + content_type).c_str());
  // The whole body goes in one request, without waiting for a 100 answer.
  headers = lib.curl_slist_append(headers, "Expect:");
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> header_list(headers, lib.curl_slist_free_all);
  lib.curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  lib.curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  lib.curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  lib.curl_easy_setopt(c, CURLOPT_POST, 1L);
  lib.curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
  lib.curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
  lib.curl_easy_setopt(c, CURLOPT_HTTPHEADER, header_list.get());
  lib.curl_easy_setopt(c, CURLOPT_USERAGENT, user_agent.c_str());
  lib.curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  lib.curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  lib.curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  lib.curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  lib.curl_easy_setopt(c, CURLOPT_TIMEOUT, kTransferTimeoutSeconds);
  lib.curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &discard_body);
  lib.curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  lib.curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &cancel_check);
  lib.curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));
  char error[CURL_ERROR_SIZE] = {};
  lib.curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  const CURLcode done = lib.curl_easy_perform(c);
  if (done != CURLE_OK) {
    reply.error = error[0] != '\0' ? error : lib.curl_easy_strerror(done);
    return reply;
  }
  reply.answered = true;
  lib.curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
  char* location = nullptr;
  if (lib.curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr)
    reply.redirect = location;
  return reply;
}

bool ParseUrlOrigin(const std::string& url, UrlOrigin* origin) {
  const TransferLibrary& lib = library();
  if (!lib.why.empty()) return false;
  std::unique_ptr<CURLU, void (*)(CURLU*)> parsed(lib.curl_url(), lib.curl_url_cleanup);
  if (parsed == nullptr ||
      lib.curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
    return false;
  UrlPart scheme{lib}, host{lib}, port{lib};
  if (lib.curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme.text, 0) != CURLUE_OK ||
      lib.curl_url_get(parsed.get(), CURLUPART_HOST, &host.text, 0) != CURLUE_OK ||
      lib.curl_url_get(parsed.get(), CURLUPART_PORT, &port.text, CURLU_DEFAULT_PORT) != CURLUE_OK)
    return false;
  UrlOrigin found;
  found.scheme = lowered(scheme.text);
  if (found.scheme != "http" && found.scheme != "https") return false;
  found.host = lowered(host.text);
  if (found.host.size() > 2 && found.host.front() == '[' && found.host.back() == ']')
    found.host = found.host.substr(1, found.host.size() - 2);
  found.port = std::strtol(port.text, nullptr, 10);
  if (found.host.empty() || found.port <= 0) return false;
  *origin = found;
  return true;
}

bool IsLoopbackHost(const std::string& host) {
  const std::string h = lowered(host);
  if (h == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, h.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, h.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

}  // namespace bw::platform

#undef BW_TRANSFER_FUNCTIONS
