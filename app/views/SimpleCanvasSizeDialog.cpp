#include "app/views/SimpleCanvasSizeDialog.h"

#include <memory>

#include "app/databinding/FeatureSwitches.h"
#include "app/windows/CanvasSizeDialogData.h"
#include "app/windows/Dialog.h"

bool simple_canvas_size_dialog_chosen() {
  return IsFeatureEnabled("SimpleCanvasSize");
}

SimpleCanvasSizeAnswer simple_canvas_size_edges(int32_t width, int32_t height, int32_t new_width,
                                                int32_t new_height) {
  const int32_t dw = ((new_width + 0x8000) >> 16) - width;
  const int32_t dh = ((new_height + 0x8000) >> 16) - height;
  SimpleCanvasSizeAnswer a;
  a.top = int16_t(dh / 2);
  a.bottom = int16_t(dh - dh / 2);
  a.left = int16_t(dw / 2);
  a.right = int16_t(dw - dw / 2);
  return a;
}

bool run_simple_canvas_size_dialog(int32_t width, int32_t height, double resolution,
                                   SimpleCanvasSizeAnswer* answer) {
  namespace fw = Quarn::Brushwerk::Framework;
  fw::CanvasSizeDialogData data{static_cast<float>(width), static_cast<float>(height),
                                static_cast<float>(resolution)};
  bool accepted = false;
  {
    // The dialog goes before the sources it binds.
    std::unique_ptr<fw::Dialog> dialog(fw::LoadDialogLayout("Canvas Size"));
    if (!dialog) return false;
    fw::IFrameworkObject* pressed = dialog->DoModal();
    accepted = pressed != nullptr && pressed == dialog->GetDefaultButton();
  }
  if (!accepted) return false;
  *answer = simple_canvas_size_edges(width, height, data.NewWidth(), data.NewHeight());
  return true;
}
