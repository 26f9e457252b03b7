# Checks the CTest file that tests/GTestGroups.cmake writes, with a stand-in test program: a suite
# run as one test whose only case fails must show as failed (not as skipped), and a case run on
# its own that was skipped shows as skipped; the label "threads" marks the tests of the thread
# suites only, and the tests of a locked suite hold its lock; a test of the table of costs costs its
# seconds, another case of a long suite the cost of such a case, a suite run as one test 0, and a
# test that holds a lock the sum of its lock's tests. Run with cmake -P; -DWORK=<empty folder>.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/fake.sh" [=[#!/bin/sh
case "$1" in
  --gtest_list_tests) printf 'Fails.\n  One\nLong.\n  Skipped\n  Other\nTimed.\n  Listed\n  Unlisted\n' ;;
  --gtest_filter=Fails.*) echo '[  FAILED  ] Fails.One'; echo '[  PASSED  ] 0 tests.'; exit 1 ;;
  --gtest_filter=Long.Skipped) echo '[  SKIPPED ] 1 test'; echo '[  PASSED  ] 0 tests.'; exit 0 ;;
  *) echo '[  PASSED  ] 1 test.'; exit 0 ;;
esac
]=])
file(CHMOD "${WORK}/fake.sh" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(WRITE "${WORK}/costs.txt" "# seconds test\n30 Long.Skipped\n50 Timed.Listed\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -DPROGRAM=${WORK}/fake.sh -DCTEST_FILE=${WORK}/CTestTestfile.cmake
                        -DWORKING_DIRECTORY=${WORK} -DLONG_SUITES=Long,Timed -DTHREAD_SUITES=Long
                        -DLOCKED_SUITES=Long=the-lock -DCOSTS=${WORK}/costs.txt
                        -P "${CMAKE_CURRENT_LIST_DIR}/GTestGroups.cmake"
                RESULT_VARIABLE written)
if(NOT written EQUAL 0)
  message(FATAL_ERROR "the CTest file was not written")
endif()
execute_process(COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${WORK}"
                OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE ran)
if(ran EQUAL 0 OR NOT out MATCHES "Fails\\.\\*[ .]+\\*\\*\\*Failed")
  message(FATAL_ERROR "a suite whose case failed did not show as failed:\n${out}")
endif()
if(NOT out MATCHES "Long\\.Skipped[ .]+\\*\\*\\*Skipped")
  message(FATAL_ERROR "a skipped case did not show as skipped:\n${out}")
endif()
execute_process(COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${WORK}" -N -L threads
                OUTPUT_VARIABLE labelled ERROR_VARIABLE labelled)
if(NOT labelled MATCHES "Long\\.Skipped" OR labelled MATCHES "Fails\\.|Timed\\.")
  message(FATAL_ERROR "the label threads does not mark the thread suites alone:\n${labelled}")
endif()
execute_process(COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${WORK}" --show-only=json-v1
                OUTPUT_VARIABLE shown ERROR_VARIABLE shown)
string(JSON tests GET "${shown}" tests)
string(JSON count LENGTH "${tests}")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${tests}" ${i} name)
  set(locks "")
  set(cost 0)
  string(JSON properties GET "${tests}" ${i} properties)
  string(JSON n LENGTH "${properties}")
  math(EXPR lastProperty "${n} - 1")
  foreach(k RANGE ${lastProperty})
    string(JSON property GET "${properties}" ${k} name)
    if(property STREQUAL "RESOURCE_LOCK")
      string(JSON locks GET "${properties}" ${k} value)
    elseif(property STREQUAL "COST")
      string(JSON cost GET "${properties}" ${k} value)
    endif()
  endforeach()
  if(name MATCHES "^Long\\." AND NOT locks MATCHES "the-lock")
    message(FATAL_ERROR "the test of a locked suite does not hold its lock:\n${shown}")
  elseif(NOT name MATCHES "^Long\\." AND locks)
    message(FATAL_ERROR "the test of a suite without a lock holds one:\n${shown}")
  endif()
  # Long.Skipped costs 30 by the table, Long.Other 10 as an unlisted case: their lock's chain 40.
  set(expected_Long.Skipped 40)
  set(expected_Long.Other 40)
  set(expected_Timed.Listed 50)
  set(expected_Timed.Unlisted 10)
  set(expected 0)
  if(DEFINED "expected_${name}")
    set(expected "${expected_${name}}")
  endif()
  if(NOT cost EQUAL expected)
    message(FATAL_ERROR "${name} costs ${cost}, not ${expected}:\n${shown}")
  endif()
endforeach()
