#include "app/windows/wiring.h"

#include "app/framework/ObjectFactory.h"
#include "app/windows/mac/Dialog.h"

namespace {

namespace fw = Quarn::Brushwerk::Framework;

}  // namespace

void install_windows_services() {
  // The layouts' dialogs are the toolbox surface's; each makes the push
  // buttons of its row itself.
  static fw::ObjectCreator<fw::Mac::Dialog> dialog_creator;
  fw::RegisterObjectCreator("dialog", &dialog_creator);
}
