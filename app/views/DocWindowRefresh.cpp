#include "app/views/DocWindowRefresh.h"

#include "app/databinding/SharedNames.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/fileio/DocumentWindows.h"
#include "app/framework/ObjectFactory.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/DocWindow.h"
#include "app/views/ViewTree.h"
#include "app/views/WindowRegistry.h"

void RefreshDocWindow(BwrkDocWindow& w, bool show_bars) {
  if (show_bars) UpdateDocScrollBars(w);
  RelayoutDocWindowChildren(w, show_bars);
  if (w.editArea != nullptr && w.editArea->document != nullptr) {
    auto& layout = w.editArea->document->view_layout;
    layout.marked_rect_in_view =
        qd_rect_empty(layout.marked_rect)
            ? QDRect{0, 0, 0, 0}
            : EditAreaPictureRectToVisibleView(*w.editArea, &layout.marked_rect);
  }
  Quarn::Brushwerk::Framework::ObjectFactory().BroadcastToObjects(
      Quarn::Brushwerk::DataBinding::kEventShowHideScrollbars);
}

void RefreshAllDocWindows(bool show_bars) {
  // A copy: the broadcast may reach code that opens or closes a window.
  const std::vector<bw::views::OpenDocumentWindow> open =
      bw::views::document_windows_state().documents;
  for (const bw::views::OpenDocumentWindow& entry : open) {
    EditArea* area = FindViewOfWindow(entry.window);
    if (area == nullptr) continue;
    if (BwrkEditArea* edit_area = AsBwrkEditArea(area))
      if (BwrkDocWindow* w = FindViewDocWindow(*edit_area)) RefreshDocWindow(*w, show_bars);
  }
}
