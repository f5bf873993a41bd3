#include "app/workspace/SplashMessages.h"

#include "app/workspace/welcome/SplashScreen.h"
#include "foundation/TVXStringUTF8.h"

namespace {

struct SplashTexts {
  std::string major;
  std::string minor;
};

SplashTexts& texts() {
  static SplashTexts t;
  return t;
}

std::wstring wide_of_utf8(const std::string& text) {
  TVXStringUTF8 s;
  s.SetUTF8(text.c_str());
  return s.ToWString();
}

}  // namespace

void SetSplashMessage(const std::string& major, const std::string& minor) {
  texts().major = major;
  texts().minor = minor;
  if (CSplashScreen* splash = splash_screen())
    splash->SetMessages(wide_of_utf8(major), wide_of_utf8(minor));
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
