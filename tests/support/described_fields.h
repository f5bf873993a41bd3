// The fields a record's describe entry reports, caught where the script
// editor's describer receives them (app/scriptcore/FieldDescriptions.h, at
// depth 0) and handed back in the form the entries report them: the label's
// entry of string table 24, the menu as its id, a step's display code.
#pragma once

#include <functional>
#include <utility>

#include "app/scriptcore/FieldDescriptions.h"

namespace bwtest {

// Hands every described field to `take` until the next call (a null `take`
// stops; the reset after each test stops it too).
inline void capture_described_fields(
    std::function<void(const bw::scriptcore::ScriptFieldDescription&)> take) {
  namespace sc = bw::scriptcore;
  if (!take) {
    sc::set_field_describer(nullptr);
    sc::set_describe_depth_wanted(0, false);
    return;
  }
  sc::set_describe_depth(0);
  sc::set_describe_depth_wanted(0, true);
  sc::set_field_describer([take = std::move(take)](const sc::FieldDescriptionItem& item, int16_t) {
    sc::ScriptFieldDescription f;
    f.kind = item.kind;
    f.label = item.kind == sc::kFieldMenuItem ? int16_t(0) : item.label_entry;
    f.position = item.position;
    f.size = item.size;
    f.menu_id = item.kind == sc::kFieldMenuItem ? item.resource_id : int16_t(0);
    f.item_count = item.item_count;
    f.minimum = item.minimum;
    f.maximum = item.maximum;
    f.step = item.step;
    f.display_code = item.label_number;
    f.real_minimum = item.real_minimum;
    f.real_maximum = item.real_maximum;
    take(f);
  });
}

}  // namespace bwtest
