#include "app/framework/widgets/DragDrop.h"

namespace Quarn::Brushwerk::Framework::DragDrop {

namespace drag_drop_detail {
DragRunner runner = nullptr;
}  // namespace drag_drop_detail

void SetDragRunner(DragRunner runner) {
  drag_drop_detail::runner = runner;
}

bool DoDrag(ISource* source, IData* data, const Utility::NativePicture* image) {
  const bool ran =
      drag_drop_detail::runner != nullptr && drag_drop_detail::runner(source, data, image);
  if (source != nullptr && data != nullptr && !data->WasDropped()) source->DragFailed(data);
  return ran;
}

}  // namespace Quarn::Brushwerk::Framework::DragDrop
