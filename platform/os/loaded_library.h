// Shared libraries of the system opened by name at their first use instead
// of linked, so that a run that never needs one never maps it (nor the
// libraries it pulls in).
#pragma once

#include <bit>
#include <list>
#include <mutex>
#include <string>
#include <utility>

namespace bw::platform {

// Opens `soname` for its functions; null when it cannot be, with `why` set
// to "the <what> cannot be loaded: <the loader's reason>".
void* open_library(const std::string& soname, const char* what, std::string* why);
void close_library(void* handle);
void* library_symbol(void* handle, const char* name);

// Points `*function` at `name` in `handle`; false when the library has no
// such function, with `why` set to "the <what> cannot be used: <soname> has
// no <name>".
template <class F>
bool find_library_function(void* handle, const std::string& soname, const char* name,
                           const char* what, F* function, std::string* why) {
  void* found = library_symbol(handle, name);
  if (found == nullptr) {
    *why = std::string("the ") + what + " cannot be used: " + soname + " has no " + name;
    return false;
  }
  *function = std::bit_cast<F>(found);
  return true;
}

// What a library's first use loads, for the rest of the process. Every load
// is kept (a reader or a send holds on to the one it began with); the last
// is the current one.
template <class Loaded>
class LoadedOnce {
 public:
  // The current load: `load()` makes it at the first call of any thread,
  // or the first after `reload`.
  template <class Load>
  const Loaded& get(Load&& load) {
    std::lock_guard lock(mutex_);
    if (current_ == nullptr) current_ = &loads_.emplace_back(std::forward<Load>(load)());
    return *current_;
  }
  // Runs `change` (what to load next, for tests) under the same lock as
  // the loads, and has the next call load again.
  template <class Change>
  void reload(Change&& change) {
    std::lock_guard lock(mutex_);
    std::forward<Change>(change)();
    current_ = nullptr;
  }

 private:
  std::mutex mutex_;
  std::list<Loaded> loads_;
  const Loaded* current_ = nullptr;
};

}  // namespace bw::platform
