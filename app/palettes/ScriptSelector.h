// The Scripts palette's selector: the recorded scripts of the current
// script library as a drop-down list, each with a 30 x 30 preview. Choosing
// one makes it the current script (set_current_script_name) and tells
// "Current Script"; a script dragged out becomes a custom-palette button
// that runs it (CCmdDoScript of the library file's name and the script's
// name). Its 'DDSS' state is record 10.
//
// The items come from the library's kind: a session data file's entries in
// use (an entry with data shows its stored preview, one without keeps a
// blank 64 x 64 picture), or a resource file's 'RECS' scripts with their
// 'SESP' previews (blank 30 x 30 without one). Every load replaces every
// item; when a preview cannot be allocated the load stops and the list
// stays empty until the next. After a load with items the selection is
// kept when it still exists, else the first item, and the choice is made
// again so that the current script always follows the list.
//
// Main thread only.
#pragma once

#include <memory>

#include "app/palettes/DropDownList.h"

namespace palettes {

class CScriptSelector : public CDropDownListControl {
 public:
  static constexpr int16_t kStateResource = 10;
  static constexpr int16_t kPreviewSide = 30;
  CScriptSelector();
  void OnItemChosen() override;
  void LoadItems() override;
  std::unique_ptr<Quarn::Brushwerk::Commands::CCommand> MakeItemCommand(int32_t n) override;
};

// The one selector, made on first use (loaded then).
CScriptSelector& GetScriptSelector();
void register_script_selector();
void dispose_script_selector();

}  // namespace palettes
