# Writes a CTest file with one test per GoogleTest suite of an executable, or
# per BATCH suites in a row: each runs the executable with
# --gtest_filter=<suite>.*[:<suite>.*...]. Run at build time:
#
#   cmake -D EXE=<executable> -D OUT=<file> [-D BATCH=<suites>] -P suite_tests.cmake
#
# Starting a process per test would repeat each suite's set-up for every
# test, and in the sanitizer pass each start costs most of a CPU-second (the
# runtime maps its shadow memory, registers every global and the leak checker
# scans the large ones at exit), hence several suites a process there.
if(NOT BATCH)
  set(BATCH 1)
endif()
execute_process(COMMAND "${EXE}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE rc TIMEOUT 120)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${rc})")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end with "." before any comment.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    list(APPEND suites "${CMAKE_MATCH_1}")
  endif()
endforeach()
# A test is named after its suite, or its first and last suites ("A..B").
set(body "")
list(LENGTH suites count)
set(at 0)
while(at LESS count)
  math(EXPR end "${at} + ${BATCH} - 1")
  if(end GREATER_EQUAL count)
    math(EXPR end "${count} - 1")
  endif()
  list(GET suites ${at} first)
  list(GET suites ${end} last)
  set(name "${first}")
  set(filter "${first}.*")
  if(end GREATER at)
    set(name "${first}..${last}")
    math(EXPR next "${at} + 1")
    foreach(i RANGE ${next} ${end})
      list(GET suites ${i} suite)
      string(APPEND filter ":${suite}.*")
    endforeach()
  endif()
  string(APPEND body "add_test([=[${name}]=] [=[${EXE}]=] [=[--gtest_filter=${filter}]=])\n")
  math(EXPR at "${end} + 1")
endwhile()
file(WRITE "${OUT}" "${body}")
