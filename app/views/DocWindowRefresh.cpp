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
#include "platform/os/system.h"

void RefreshMarkedRectInView(BwrkDocWindow& w) {
  if (w.editArea == nullptr || w.editArea->document == nullptr) return;
  auto& layout = w.editArea->document->view_layout;
  layout.marked_rect_in_view =
      qd_rect_empty(layout.marked_rect)
          ? QDRect{0, 0, 0, 0}
          : EditAreaPictureRectToVisibleView(*w.editArea, &layout.marked_rect);
}

bool DocWindowBarsShown(const BwrkDocWindow& w, bool show_bars) {
  // The setting is the full-area window's: a legacy window keeps its bars
  // and control rows, which hiding "every child but the edit area" would
  // take away with the bars.
  if (bw::platform::GetUserDefaultBool("LegacyDocumentWindow")) return !w.fittedToDisplay;
  return show_bars;
}

void RefreshDocWindow(BwrkDocWindow& w, bool show_bars) {
  const bool shown = DocWindowBarsShown(w, show_bars);
  if (shown) UpdateDocScrollBars(w);
  RelayoutDocWindowChildren(w, shown);
  RefreshMarkedRectInView(w);
  Quarn::Brushwerk::Framework::ObjectFactory().BroadcastToObjects(
      Quarn::Brushwerk::DataBinding::kEventShowHideScrollbars);
}

void RefreshAllDocWindows(bool show_bars) {
  // The full-area windows lay their edit area out by the setting.
  doc_window_shows_scroll_bars() = show_bars;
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
