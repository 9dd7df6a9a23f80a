# Writes a CTest file with one test per GoogleTest suite of an executable, or
# per BATCH suites in a row: each runs the executable with
# --gtest_filter=<suite>.*[:<suite>.*...][-<suite>.<test>...], leaving out
# the tests EXCLUDE names (Suite.Test, separated by ":"); with CHECK_ONLY it
# only makes sure those tests exist, and leaves nothing out. Run at build time:
#
#   cmake -D EXE=<executable> -D OUT=<file> [-D BATCH=<suites>] [-D EXCLUDE=<tests> [-D CHECK_ONLY=1]]
#         [-D THREAD_SUITES=<suites>] [-D BUS=<suites and tests> -D BUS_WRAPPER=<script>] -P suite_tests.cmake
#
# THREAD_SUITES (separated by ":") are the *Threads suites the sources were
# seen to define; a listed *Threads suite outside them is an error.
# BUS (separated by ":") names suites, or single tests (Suite.Test), that run
# a second time inside a private session bus (bash BUS_WRAPPER EXE ...), as a
# test of their own named "<suite or test>@bus" with the label "bus"; a name
# that matches nothing is an error.
#
# Starting a process per test would repeat each suite's set-up for every
# test, and in the sanitizer pass each start costs most of a CPU-second (the
# runtime maps its shadow memory, registers every global and the leak checker
# scans the large ones at exit), hence several suites a process there.
cmake_policy(SET CMP0057 NEW)  # if(... IN_LIST ...)
if(NOT BATCH)
  set(BATCH 1)
endif()
execute_process(COMMAND "${EXE}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE rc TIMEOUT 120)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${rc})")
endif()
string(REPLACE "\n" ";" lines "${listing}")
string(REPLACE ":" ";" excluded "${EXCLUDE}")
set(suites "")
set(tests "")
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end with "." before any comment;
  # their tests follow, indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
  elseif(line MATCHES "^  ([^ ]+)")
    list(APPEND tests "${suite}.${CMAKE_MATCH_1}")
  endif()
endforeach()
# A test left out that does not exist is a list gone stale.
foreach(test IN LISTS excluded)
  if(NOT test IN_LIST tests)
    message(FATAL_ERROR "${EXE} has no test ${test} to leave out")
  endif()
endforeach()
# The thread pass builds only the files where CMake found a *Threads suite
# defined: a suite it cannot see there would never run under ThreadSanitizer.
if(DEFINED THREAD_SUITES AND NOT THREAD_SUITES STREQUAL "")
  string(REPLACE ":" ";" thread_suites "${THREAD_SUITES}")
  foreach(suite IN LISTS suites)
    # Parameterised suites are listed as Prefix/Suite or Suite/N.
    string(REGEX REPLACE "/[0-9]+$" "" bare "${suite}")
    string(REGEX REPLACE "^[^/]*/" "" bare "${bare}")
    if(bare MATCHES "Threads$" AND NOT bare IN_LIST thread_suites)
      message(FATAL_ERROR "${EXE}: the suite ${suite} was not found defined by TEST, TEST_F or TEST_P "
        "at the start of a line, where the thread build looks for the files of *Threads suites")
    endif()
  endforeach()
endif()
if(CHECK_ONLY)
  set(excluded "")
endif()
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
  # The left-out tests of this test's suites, after "-".
  set(leave "")
  foreach(i RANGE ${at} ${end})
    list(GET suites ${i} suite)
    foreach(test IN LISTS excluded)
      if(test MATCHES "^([^.]+)\\." AND CMAKE_MATCH_1 STREQUAL suite)
        list(APPEND leave "${test}")
      endif()
    endforeach()
  endforeach()
  if(leave)
    list(JOIN leave ":" leave)
    string(APPEND filter "-${leave}")
  endif()
  string(APPEND body "add_test([=[${name}]=] [=[${EXE}]=] [=[--gtest_filter=${filter}]=])\n")
  math(EXPR at "${end} + 1")
endwhile()
string(REPLACE ":" ";" bus "${BUS}")
foreach(item IN LISTS bus)
  set(filter "${item}")
  if(NOT item MATCHES "\\.")
    set(filter "${item}.*")
    if(NOT item IN_LIST suites)
      message(FATAL_ERROR "${EXE} has no suite ${item} to run in a session bus")
    endif()
  elseif(NOT item IN_LIST tests)
    message(FATAL_ERROR "${EXE} has no test ${item} to run in a session bus")
  endif()
  string(APPEND body "add_test([=[${item}@bus]=] bash [=[${BUS_WRAPPER}]=] [=[${EXE}]=] [=[--gtest_filter=${filter}]=])\n"
    "set_tests_properties([=[${item}@bus]=] PROPERTIES LABELS bus SKIP_RETURN_CODE 77)\n")
endforeach()
file(WRITE "${OUT}" "${body}")
