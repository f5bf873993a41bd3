#include "platform/os/loaded_library.h"

#include <dlfcn.h>

namespace bw::platform {

void* open_library(const std::string& soname, const char* what, std::string* why) {
  void* handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = dlerror();
    *why = std::string("the ") + what +
           " cannot be loaded: " + std::string(error != nullptr ? error : soname);
  }
  return handle;
}

void close_library(void* handle) {
  if (handle != nullptr) dlclose(handle);
}

void* library_symbol(void* handle, const char* name) {
  return dlsym(handle, name);
}

}  // namespace bw::platform
