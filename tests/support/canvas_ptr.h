// A test's own document, released when it goes out of scope.
#pragma once

#include <memory>

#include "app/document/model/Picture.h"

namespace bwtest {

struct CanvasDeleter {
  void operator()(canvas* c) const { release_picture(c); }
};
using CanvasPtr = std::unique_ptr<canvas, CanvasDeleter>;

}  // namespace bwtest
