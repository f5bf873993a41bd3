// Seams: tables of function pointers through which a lower area reaches a
// higher one.
//
// The area that calls declares the table, named for the area that provides
// it (SelectionServices, ToolServices, ...), and reads it through
// bw::seams::current<Table>() (usually behind a one-line accessor beside the
// table). The provider fills the whole table in one bw::seams::install(...)
// from its own install_<area>_services(), which the start-up wiring root
// calls in layer order. A member left null means its provider is not in this
// process; each caller says what it does then.
//
// So that a forgotten member shows up in a test instead of as a feature that
// quietly does nothing, every table lists its members once more with
// BW_SEAM_TABLE (a member missing from that list fails to compile), and the
// declaring area registers the table with the name of its owner area. After
// the wiring root has run, seam_report() tells which members of which tables
// are unset, and the wiring test demands that every table whose owner area
// has code in this build (set_built_areas, from the wiring root) is
// complete. Members of owners not built yet are only listed
// (waiting_summary).
//
// Everything here is main-thread state, used at start-up and by tests.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace bw::seams {

// The number of comma-separated names in a stringised member list.
constexpr size_t member_count(std::string_view names) {
  if (names.find_first_not_of(" \t\n") == std::string_view::npos) return 0;
  size_t n = 1;
  for (char c : names)
    if (c == ',') ++n;
  return n;
}

// The one instance of each table.
template <class Table>
Table& table_storage() {
  static Table table;
  return table;
}
template <class Table>
const Table& current() {
  return table_storage<Table>();
}

// Empties one table again (an area's reset for tests). Its address also
// names the table to the registry.
template <class Table>
void clear() {
  table_storage<Table>() = Table{};
}

// Counts an install and remembers how to empty the table again
// (reset_seams_for_tests).
void note_installed(void (*clear)());
// How often the table named by its clear<Table> was installed since the
// last reset: the wiring installs each table once.
size_t times_installed(void (*clear)());

// The provider's one call: replaces the whole table.
template <class Table>
void install(const Table& table) {
  table_storage<Table>() = table;
  note_installed(&clear<Table>);
}

struct SeamInfo {
  const char* table;  // "SelectionServices"
  const char* owner;  // the area that installs it: "selection"
  std::vector<std::string> (*unset)();
  void (*clear)() = nullptr;  // clear<Table>
};

// Registers a table (again: replaces the entry of the same name).
void register_seam(const SeamInfo& info);
const std::vector<SeamInfo>& registered_seams();

// Registers a table under the area that installs it; the declaring area
// does this from its own install_<area>_services().
template <class Table>
void register_table(const char* table, const char* owner) {
  register_seam({table, owner, [] { return unset_members(current<Table>()); }, &clear<Table>});
}

// The areas with code of their own in this build; the wiring root names
// them before it installs anything. An owner not among them has no code yet
// to fill its tables.
void set_built_areas(std::vector<std::string> areas);
bool area_built(std::string_view area);

struct SeamGap {
  std::string table;
  std::string owner;
  bool owner_built = false;
  std::vector<std::string> unset;
};
// Every registered table with unset members.
std::vector<SeamGap> seam_report();

// The unset members of owners not built, for the start-up trace:
// "waiting: 12 members of 3 owners not built: colour (5), views (4), ...",
// owners by name; "waiting: none" when every table is complete.
std::string waiting_summary();

// Empties every installed table and forgets registrations and built areas.
void reset_seams_for_tests();

}  // namespace bw::seams

// BW_SEAM_TABLE(Table, member, member, ...) after the table's definition, at
// namespace scope of the table: defines unset_members(const Table&) and
// checks that every member is listed (a seam table holds pointers only).
#define BW_SEAM_PARENS ()
#define BW_SEAM_EXPAND(...) BW_SEAM_EXPAND4(BW_SEAM_EXPAND4(BW_SEAM_EXPAND4(__VA_ARGS__)))
#define BW_SEAM_EXPAND4(...) BW_SEAM_EXPAND3(BW_SEAM_EXPAND3(BW_SEAM_EXPAND3(__VA_ARGS__)))
#define BW_SEAM_EXPAND3(...) BW_SEAM_EXPAND2(BW_SEAM_EXPAND2(BW_SEAM_EXPAND2(__VA_ARGS__)))
#define BW_SEAM_EXPAND2(...) BW_SEAM_EXPAND1(BW_SEAM_EXPAND1(BW_SEAM_EXPAND1(__VA_ARGS__)))
#define BW_SEAM_EXPAND1(...) __VA_ARGS__
#define BW_SEAM_FOR_EACH(macro, ...) \
  __VA_OPT__(BW_SEAM_EXPAND(BW_SEAM_FOR_EACH_HELPER(macro, __VA_ARGS__)))
#define BW_SEAM_FOR_EACH_HELPER(macro, a1, ...) \
  macro(a1) __VA_OPT__(BW_SEAM_FOR_EACH_AGAIN BW_SEAM_PARENS(macro, __VA_ARGS__))
#define BW_SEAM_FOR_EACH_AGAIN() BW_SEAM_FOR_EACH_HELPER
#define BW_SEAM_CHECK_MEMBER(m) \
  if (!t.m) out.emplace_back(#m);

#define BW_SEAM_TABLE(Table, ...)                                                              \
  static_assert(::bw::seams::member_count(#__VA_ARGS__) * sizeof(void (*)()) == sizeof(Table), \
                #Table ": every member of a seam table is a pointer listed in BW_SEAM_TABLE"); \
  inline std::vector<std::string> unset_members(const Table& t) {                              \
    std::vector<std::string> out;                                                              \
    BW_SEAM_FOR_EACH(BW_SEAM_CHECK_MEMBER, __VA_ARGS__)                                        \
    return out;                                                                                \
  }
