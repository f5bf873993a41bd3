# One library per area of the source tree. Sources are found by glob so that a
# new file needs no edit here; CONFIGURE_DEPENDS re-runs the glob on build.

set(BW_AREAS "" CACHE INTERNAL "")
set(BW_BUILT_AREAS "" CACHE INTERNAL "")
set(BW_RECURSE_AREAS "" CACHE INTERNAL "")

function(bw_own_code target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(BW_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(BW_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A unity batch includes every source, so g++ takes a test fixture in an
    # anonymous namespace for one declared in a header and warns (clang, for
    # the fuzz build, has no such warning).
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# bw_area(<name> <dir> [RECURSE] [TABLES_PENDING] [EXCLUDE files...] [LAYERS folders...]
#         [USES areas...])
#
# TABLES_PENDING: the area has code, but the seam tables it owns are not yet
# all filled; until the word goes the wiring test lists their gaps instead of
# failing on them.
#
# USES names every area whose headers the area's sources include (the areas
# it calls), each defined by an earlier bw_area line, so the areas form a
# graph without cycles; the library links exactly those.
# tools/check_layers.py holds every #include to that list, and every entry of
# the list to at least one #include.
#
# LAYERS orders the sub-folders of a RECURSE area, lowest first: a file
# includes headers of its own sub-folder and of those before it, and the
# files of the area's top folder sit above them all. tools/check_layers.py
# holds the includes to the order and every sub-folder to a place in it.
function(bw_area name dir)
  cmake_parse_arguments(A "RECURSE;TABLES_PENDING" "" "EXCLUDE;LAYERS;USES" ${ARGN})
  set(patterns "${CMAKE_SOURCE_DIR}/${dir}/*.cpp" "${CMAKE_SOURCE_DIR}/${dir}/*.c")
  if(A_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${patterns})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  endif()
  foreach(ex IN LISTS A_EXCLUDE)
    list(REMOVE_ITEM sources "${CMAKE_SOURCE_DIR}/${dir}/${ex}")
  endforeach()
  # A folder inside a RECURSE area's folder that is an area of its own
  # (app/document/render inside app/document) keeps its files: the files of
  # an area defined earlier leave this one's glob, and this one's leave the
  # library of an earlier area that holds it.
  foreach(entry IN LISTS BW_AREAS)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 other)
    list(GET parts 1 other_dir)
    string(FIND "${other_dir}/" "${dir}/" inner)
    string(FIND "${dir}/" "${other_dir}/" outer)
    if(inner EQUAL 0)
      list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${other_dir}/")
    elseif(outer EQUAL 0 AND other IN_LIST BW_RECURSE_AREAS)
      get_target_property(held bw_${other} SOURCES)
      list(FILTER held EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${dir}/")
      set_property(TARGET bw_${other} PROPERTY SOURCES ${held})
    endif()
  endforeach()
  if(A_RECURSE)
    set(BW_RECURSE_AREAS ${BW_RECURSE_AREAS} ${name} CACHE INTERNAL "")
  endif()

  set(target bw_${name})
  if(sources)
    add_library(${target} ${BW_AREA_LIBRARY_KIND} ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    bw_own_code(${target})
    set(scope PUBLIC)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    set(scope INTERFACE)
  endif()
  set(closure "")
  foreach(used IN LISTS A_USES)
    if(NOT TARGET bw_${used})
      message(FATAL_ERROR "bw_area(${name}): USES ${used}, which no earlier bw_area defines")
    endif()
    target_link_libraries(${target} ${scope} bw_${used})
    list(APPEND closure ${used} ${BW_CLOSURE_${used}})
  endforeach()
  list(REMOVE_DUPLICATES closure)
  # Every area the library reaches, directly or through the areas it uses.
  set(BW_CLOSURE_${name} ${closure} CACHE INTERNAL "")
  set(BW_AREAS ${BW_AREAS} "${name}|${dir}" CACHE INTERNAL "")
  # An area with a source besides its wiring has code of its own: the tables
  # it owns must be filled completely.
  set(code ${sources})
  list(FILTER code EXCLUDE REGEX "/wiring\\.cpp$")
  if(code AND NOT A_TABLES_PENDING)
    set(BW_BUILT_AREAS ${BW_BUILT_AREAS} ${name} CACHE INTERNAL "")
  endif()
endfunction()

# bw_built_areas_source(<target>): adds to the target a source defining
# bw_built_areas(), the names of the areas with code of their own, for the
# wiring root (written again only when the list changes).
function(bw_built_areas_source target)
  set(names "")
  foreach(area IN LISTS BW_BUILT_AREAS)
    string(APPEND names "      \"${area}\",\n")
  endforeach()
  set(out "${CMAKE_BINARY_DIR}/generated/built_areas.cpp")
  file(CONFIGURE OUTPUT "${out}" CONTENT "// Written by the build: the areas with code of their own.
#include <string>
#include <vector>

const std::vector<std::string>& bw_built_areas() {
  static const std::vector<std::string> areas = {
${names}  };
  return areas;
}
" @ONLY)
  target_sources(${target} PRIVATE "${out}")
  set_source_files_properties("${out}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
