// The small dialog that asks the name a preset or a recipe of an effect
// dialog is saved under.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bw::effectsdialogs {

// Dialog `resource_id` titled `title`: item 1 (`confirm_label`) and 2
// (Cancel) over the edit field 3, which starts with `*name` selected; item
// 1 is enabled only while the field holds text. A name of more than `limit`
// characters (UTF-8, each counted once) shows stop alert `too_long_alert`
// and the dialog comes back with it. True with the name in `*name`; false,
// `*name` untouched, when cancelled or left empty.
bool ask_saved_name(int16_t resource_id, const std::string& title, const char* confirm_label,
                    size_t limit, int16_t too_long_alert, std::string* name);

}  // namespace bw::effectsdialogs
