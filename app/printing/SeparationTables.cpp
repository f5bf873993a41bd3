#include "app/printing/SeparationTables.h"

namespace pf = bw::platform;

namespace separation_tables_detail {

struct SeparationState {
  pf::Handle set_handle = nullptr;
  pf::Handle matrix_handle = nullptr;
  SeparationResourceReader reader = nullptr;
};

SeparationState& separation_state() {
  static SeparationState state;
  return state;
}

void dispose(pf::Handle* h) {
  if (*h != nullptr) pf::DisposeHandle(*h);
  *h = nullptr;
}

}  // namespace separation_tables_detail

using separation_tables_detail::separation_state;

void set_separation_resource_reader(SeparationResourceReader reader) {
  separation_state().reader = reader;
}

bool separation_tables_loaded() {
  return separation_state().set_handle != nullptr && separation_state().matrix_handle != nullptr;
}

bool load_separation_tables(const unsigned char* name) {
  auto& s = separation_state();
  // A half-loaded pair is no table: dropped before it could be overwritten.
  separation_tables_detail::dispose(&s.set_handle);
  separation_tables_detail::dispose(&s.matrix_handle);
  if (s.reader == nullptr || name == nullptr) return false;
  pf::Handle set = nullptr, matrix = nullptr;
  const bool ok = s.reader(name, &set, &matrix);
  if (!ok || set == nullptr || matrix == nullptr) {
    separation_tables_detail::dispose(&set);
    separation_tables_detail::dispose(&matrix);
    return false;
  }
  s.set_handle = set;
  s.matrix_handle = matrix;
  return true;
}

void release_separation_tables(bool loaded_here) {
  if (!loaded_here) return;
  separation_tables_detail::dispose(&separation_state().set_handle);
  separation_tables_detail::dispose(&separation_state().matrix_handle);
}

bool ensure_separation_tables(const unsigned char* name, bool* loaded_here) {
  if (separation_tables_loaded()) {
    *loaded_here = false;
    return true;
  }
  *loaded_here = true;
  return load_separation_tables(name);
}

pf::Handle separation_set_handle() {
  return separation_state().set_handle;
}

pf::Handle separation_matrix_handle() {
  return separation_state().matrix_handle;
}

void adopt_separation_handles(pf::Handle set_handle, pf::Handle matrix_handle) {
  release_separation_tables(true);
  separation_state().set_handle = set_handle;
  separation_state().matrix_handle = matrix_handle;
}

void reset_separation_tables_for_tests() {
  release_separation_tables(true);
  separation_state() = separation_tables_detail::SeparationState{};
}
