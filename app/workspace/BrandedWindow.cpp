#include "app/workspace/BrandedWindow.h"

CBrandedWindow::CBrandedWindow() {
  items[kMajorMessage].bounds = QDRect{320, 380, 340, 530};
  items[kMinorMessage].bounds = QDRect{340, 380, 360, 530};
  items[kVersion].bounds = QDRect{320, 530, 340, 605};
  items[kCopyright].bounds = QDRect{365, 30, 465, 605};
}
