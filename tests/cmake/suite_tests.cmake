# Writes a CTest file with one test per GoogleTest suite of an executable:
# each runs the executable with --gtest_filter=<suite>.*. Run at build time:
#
#   cmake -D EXE=<executable> -D OUT=<file> -P suite_tests.cmake
#
# Starting a process per test would repeat each suite's set-up for every
# test, and in the sanitizer pass each start costs about a CPU-second more
# (the leak checker scans its large globals at exit).
execute_process(COMMAND "${EXE}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE rc TIMEOUT 120)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${rc})")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(body "")
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end with "." before any comment.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    string(APPEND body "add_test([=[${suite}]=] [=[${EXE}]=] [=[--gtest_filter=${suite}.*]=])\n")
  endif()
endforeach()
file(WRITE "${OUT}" "${body}")
