#include "app/fileio/PlaceDialogWindow.h"

#include <algorithm>
#include <cstdio>

#include "app/document/commands/TransformHandles.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/services/InterfaceState.h"
#include "platform/toolbox/modal_dialog.h"

namespace bw::views {

bool place_picture(canvas* placed, const std::string& path) {
  canvas* document = get_current_picture();
  if (placed == nullptr || document == nullptr) return false;
  // The dialog's window is not in this build: it answers as it opens, so
  // that Place on the desktop still places (a user is told what was not
  // asked).
  if (!is_chromeless_mode() && bw::platform::HasAlertRunner())
    std::fprintf(stderr,
                 "brushwerk: Place: the Place dialog is not available in this build; the picture "
                 "is placed as the dialog opens\n");
  // The dialog as it opens: nine tenths of the visible part at most 100 %,
  // proportional, no mask, no pyramid; without a click the picture goes to
  // the centre of the view.
  // A view not laid out yet shows the whole picture at its own size.
  QDRect content = document->view_bounds;
  QDRect visible = view_rect_to_picture(document->view_transform, content);
  if (qd_rect_empty(content) || qd_rect_empty(visible))
    content = visible = QDRect{0, 0, int16_t(document->height), int16_t(document->width)};
  // The smallest scale the fields accept: 0.1 %.
  constexpr int32_t kSmallestPlaceScale = 66;
  PlaceDialog dialog(
      std::max(kSmallestPlaceScale,
               PlaceDialog::fit_scale(visible.right - visible.left, visible.bottom - visible.top,
                                      placed->width, placed->height)));
  const QDPoint centre{int16_t((content.top + content.bottom) / 2),
                       int16_t((content.left + content.right) / 2)};
  const size_t slash = path.find_last_of('/');
  const std::string file_name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The placing keeps the picture it is given; the caller keeps its own.
  retain_picture(placed);
  return dialog.place(placed, nullptr, centre, TVXStringUTF8(file_name.c_str()));
}

}  // namespace bw::views
