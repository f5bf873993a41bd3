// A picture of the platform: what the lists of previews show. Keepers own
// the pictures they make and delete them through this base; the image
// itself and its drawing come with the native picture classes.
#pragma once

namespace Quarn::Brushwerk::Utility {

class NativePicture {
 public:
  virtual ~NativePicture() = default;
};

}  // namespace Quarn::Brushwerk::Utility
