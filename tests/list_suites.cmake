# Run after a test program is built (cmake -P): asks it for its tests and
# writes a CTest file with one test per suite, which runs the suite's tests in
# one start of the program. A suite that passed without checking what it is
# there for ends with exit code 77 and shows as skipped (support/run_skips.h).
#   PROGRAM      the test program
#   PREFIX       what the names of its tests start with (a suite name may
#                recur in another program)
#   OUTPUT       the CTest file to write
#   DIRECTORY    where the tests run
#   TIMEOUT      seconds each test of a suite may take
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
                WORKING_DIRECTORY "${DIRECTORY}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE listed TIMEOUT 60)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} could not list its tests (${listed}):\n${listing}")
endif()

# "Suite." on a line of its own, then its tests indented by two spaces; a
# typed or value-parameterized test carries a "# ..." comment after its name.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(count_${suite} 0)
  elseif(line MATCHES "^  [^ ]" AND suite)
    math(EXPR count_${suite} "${count_${suite}} + 1")
  endif()
endforeach()

set(script "")
foreach(suite IN LISTS suites)
  if(suite MATCHES "^DISABLED_")
    continue()
  endif()
  math(EXPR seconds "${TIMEOUT} * ${count_${suite}}")
  set(test "${PREFIX}${suite}")
  string(APPEND script
    "add_test([=[${test}]=] [=[${PROGRAM}]=] [=[--gtest_filter=${suite}.*]=])\n"
    "set_tests_properties([=[${test}]=] PROPERTIES WORKING_DIRECTORY [=[${DIRECTORY}]=] TIMEOUT ${seconds}\n"
    "  SKIP_RETURN_CODE 77)\n")
endforeach()
file(WRITE "${OUTPUT}" "${script}")
