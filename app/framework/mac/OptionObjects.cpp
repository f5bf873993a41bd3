#include "app/framework/mac/OptionObjects.h"

#include "app/document/model/EditCommands.h"
#include "app/document/model/Thumbnails.h"
#include "app/fileio/DocumentWindows.h"
#include "app/framework/ObjectFactory.h"

namespace Quarn::Brushwerk::Framework {

namespace option_objects_detail {

struct Switches {
  bool windowDebugLines = false;
  bool buttonDebugLines = false;
  bool ghostDebug = false;
  bool thumbnailDebug = false;
  bool dontSaveDirtyDocuments = false;
};

Switches& switches() {
  static Switches state;
  return state;
}

// One creator per tag for the whole run; the factory does not own them.
template <typename T>
ObjectCreator<T>& creator() {
  static ObjectCreator<T> made;
  return made;
}

}  // namespace option_objects_detail

namespace ood = option_objects_detail;

void WindowDebugLines::ApplyInitialState() {
  Object::ApplyInitialState();
  ood::switches().windowDebugLines = IsVisibleAtStart();
}

void ButtonDebugLines::ApplyInitialState() {
  Object::ApplyInitialState();
  ood::switches().buttonDebugLines = IsVisibleAtStart();
}

void GhostDebug::ApplyInitialState() {
  Object::ApplyInitialState();
  ood::switches().ghostDebug = IsVisibleAtStart();
}

void ThumbnailDebug::ApplyInitialState() {
  Object::ApplyInitialState();
  ood::switches().thumbnailDebug = IsEnabled();
  set_thumbnail_debug_switch(IsEnabled());
}

void DontSaveDirtyDocuments::ApplyInitialState() {
  Object::ApplyInitialState();
  ood::switches().dontSaveDirtyDocuments = IsEnabled();
}

void ReopenDocuments::ApplyInitialState() {
  Object::ApplyInitialState();
  bw::views::document_windows_state().reopen_request = IsEnabled();
}

void ClipboardWithAlphaTransparency::ApplyInitialState() {
  Object::ApplyInitialState();
  ::edit_options().clipboard_with_alpha = IsEnabled();
}

bool WindowDebugLinesEnabled() {
  return ood::switches().windowDebugLines;
}
bool ButtonDebugLinesEnabled() {
  return ood::switches().buttonDebugLines;
}
bool GhostDebugEnabled() {
  return ood::switches().ghostDebug;
}
bool ThumbnailDebugEnabled() {
  return ood::switches().thumbnailDebug;
}
bool DontSaveDirtyDocumentsEnabled() {
  return ood::switches().dontSaveDirtyDocuments;
}

void RegisterOptionObjects() {
  RegisterObjectCreator("window-debug-lines", &ood::creator<WindowDebugLines>());
  RegisterObjectCreator("button-debug-lines", &ood::creator<ButtonDebugLines>());
  RegisterObjectCreator("ghost-debug", &ood::creator<GhostDebug>());
  RegisterObjectCreator("thumbnail-debug", &ood::creator<ThumbnailDebug>());
  RegisterObjectCreator("dont-save-dirty-documents", &ood::creator<DontSaveDirtyDocuments>());
  RegisterObjectCreator("reopen-documents", &ood::creator<ReopenDocuments>());
  RegisterObjectCreator("clipboard-alpha-transparency",
                        &ood::creator<ClipboardWithAlphaTransparency>());
}

void reset_option_objects_for_tests() {
  ood::switches() = {};
  set_thumbnail_debug_switch(false);
}

}  // namespace Quarn::Brushwerk::Framework
