// The file-type table: each Mac file type with the two name extensions that
// stand for it on file systems without Finder information.
#pragma once

#include <cstdint>
#include <string>

namespace bw::services {

// When `*type` is not one of the table's types, sets it to the type whose
// row lists the extension of `name` (compared without case); leaves it
// unchanged otherwise, and when the extension is not in the table.
void file_type_from_extension(const std::string& name, uint32_t* type);
// The same for a name alone: 0 when its extension is not in the table.
uint32_t file_type_for_name(const std::string& name);

}  // namespace bw::services
