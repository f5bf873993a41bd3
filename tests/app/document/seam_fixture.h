// Tests put a fake into one member of a seam table and keep the others: the
// table is read, changed and installed again whole, as a provider would.
#pragma once

#include <type_traits>

#include "platform/os/seams.h"

template <class Table, class Member>
void install_seam_member(Member Table::*member, std::type_identity_t<Member> value) {
  Table table = bw::seams::current<Table>();
  table.*member = value;
  bw::seams::install(table);
}
