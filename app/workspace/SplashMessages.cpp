#include "app/workspace/SplashMessages.h"

namespace {

struct SplashTexts {
  std::string major;
  std::string minor;
};

SplashTexts& texts() {
  static SplashTexts t;
  return t;
}

}  // namespace

void SetSplashMessage(const std::string& major, const std::string& minor) {
  texts().major = major;
  texts().minor = minor;
}

const std::string& GetSplashMajorMessage() {
  return texts().major;
}
const std::string& GetSplashMinorMessage() {
  return texts().minor;
}

void reset_splash_messages_for_tests() {
  texts() = SplashTexts{};
}
