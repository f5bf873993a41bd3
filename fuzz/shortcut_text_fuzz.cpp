// Shortcut text: whatever the file holds, an import either takes the lines
// it reads or leaves the current set as it was and says why; a set it took exports to a
// file that imports back to the same set ("read, write, read"), and that
// set exports to the same bytes ("write, read, write").
#include <cstring>
#include <string>

#include "app/menus/MenuModel.h"
#include "app/services/Status.h"
#include "fuzz/fuzz_support.h"

using namespace Quarn::Brushwerk::Menus;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string folder = bwfuzz::ScratchFolder();
  const std::string input = folder + "/Keys.txt", saved = folder + "/Saved.txt",
                    again = folder + "/Again.txt";
  if (!bwfuzz::WriteBytes(input, data, size)) bwfuzz::Finding("cannot write the input file");
  reset_menu_model_for_tests();
  add_shortcut_table("fuzz");
  register_shortcut(0x7A10, "MenuFile|Help");
  const ShortcutTable before = *GetMenuModel().current_table;

  Status why;
  if (!import_shortcut_text(input, &why)) {
    // A refused import says why: the line of a key holding a NUL, or the
    // whole file when none of its lines is a shortcut.
    bwfuzz::Check(!why.ok(), "a refused import gives no reason");
    bwfuzz::Check(why.line == 0 || std::memchr(data, 0, size) != nullptr,
                  "a refused import names a line that holds no NUL");
    bwfuzz::Check(*GetMenuModel().current_table == before, "a refused import changed the set");
    reset_menu_model_for_tests();
    return 0;
  }
  const ShortcutTable read = *GetMenuModel().current_table;
  bwfuzz::Check(export_shortcut_set(saved), "an export was refused");
  bwfuzz::Check(import_shortcut_text(saved), "an exported set does not import");
  bwfuzz::Check(*GetMenuModel().current_table == read, "an exported set imports otherwise");
  bwfuzz::Check(export_shortcut_set(again), "a second export was refused");
  bwfuzz::Check(bwfuzz::ReadBytes(again) == bwfuzz::ReadBytes(saved),
                "a second export changed the file");
  reset_menu_model_for_tests();
  return 0;
}
