// Keeping the current resource file across an operation of the
// resource-file libraries (gradients, weaves).
#pragma once

#include <cstdint>

#include "foundation/VXResourceFiles.h"

// Puts the current resource file back on every path out.
class KeepCurrentResourceFile {
 public:
  KeepCurrentResourceFile() : saved_(CurResFile()) {}
  ~KeepCurrentResourceFile() { UseResFile(saved_); }
  KeepCurrentResourceFile(const KeepCurrentResourceFile&) = delete;
  KeepCurrentResourceFile& operator=(const KeepCurrentResourceFile&) = delete;

 private:
  int16_t saved_;
};
