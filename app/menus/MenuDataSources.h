// The named data sources of the menu units: "painting-focus-count" (32-bit,
// 0 in every run; the document window's mouse handling raises it) and
// "PropertyBar-Restoration-Edge" (16-bit, kept in the preferences; the
// interface layouts bind to it by name).
//
// Made at start-up beside the shell's sources and destroyed with the
// data-source collection. Main thread only.
#pragma once

#include <cstdint>

#include "app/databinding/DataSource.h"

namespace Quarn::Brushwerk::Menus {

void create_menu_data_sources();
void destroy_menu_data_sources();
// Null before create_menu_data_sources.
DataBinding::DataSource<int32_t>* painting_focus_count_source();
DataBinding::DataSource<int16_t>* property_bar_restoration_edge_source();

}  // namespace Quarn::Brushwerk::Menus
