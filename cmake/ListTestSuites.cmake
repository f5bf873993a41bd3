# cmake -D EXE=... -D PREFIX=... -D OUT=... [-D WORKING_DIRECTORY=...]
#       [-D TIMEOUT=...] -P ListTestSuites.cmake
# Lists the GoogleTest suites of EXE and writes one add_test per suite to OUT.
execute_process(COMMAND "${EXE}" --gtest_list_tests
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE errors
                RESULT_VARIABLE rc
                TIMEOUT 60)
if(NOT rc EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${rc}):\n${errors}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
foreach(line IN LISTS lines)
  # Suite lines start in column 0 and end with "."; a typed or parameterised
  # suite carries a "  # TypeParam = ..." comment after it.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    set(name "${PREFIX}.${suite}")
    string(APPEND script
      "add_test([==[${name}]==] [==[${EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES")
    if(WORKING_DIRECTORY)
      string(APPEND script " WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]")
    endif()
    if(TIMEOUT)
      string(APPEND script " TIMEOUT ${TIMEOUT}")
    endif()
    string(APPEND script ")\n")
  endif()
endforeach()
file(WRITE "${OUT}" "${script}")
