# One library per area of the source tree. Sources are found by glob so that a
# new file needs no edit here; CONFIGURE_DEPENDS re-runs the glob on build.

set(BW_AREAS "" CACHE INTERNAL "")
set(BW_PREVIOUS_AREA "" CACHE INTERNAL "")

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

# bw_area(<name> <dir> [RECURSE] [EXCLUDE files...])
function(bw_area name dir)
  cmake_parse_arguments(A "RECURSE" "" "EXCLUDE" ${ARGN})
  set(patterns "${CMAKE_SOURCE_DIR}/${dir}/*.cpp" "${CMAKE_SOURCE_DIR}/${dir}/*.c")
  if(A_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${patterns})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  endif()
  foreach(ex IN LISTS A_EXCLUDE)
    list(REMOVE_ITEM sources "${CMAKE_SOURCE_DIR}/${dir}/${ex}")
  endforeach()

  set(target bw_${name})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    bw_own_code(${target})
    set(scope PUBLIC)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    set(scope INTERFACE)
  endif()
  if(BW_PREVIOUS_AREA)
    target_link_libraries(${target} ${scope} ${BW_PREVIOUS_AREA})
  endif()
  set(BW_PREVIOUS_AREA ${target} CACHE INTERNAL "")
  set(BW_AREAS ${BW_AREAS} "${name}|${dir}" CACHE INTERNAL "")
endfunction()
