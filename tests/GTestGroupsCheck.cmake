# Checks the CTest file that tests/GTestGroups.cmake writes, with a stand-in test program: a suite
# run as one test whose only case fails must show as failed (not as skipped), and a case run on
# its own that was skipped shows as skipped; the label "threads" marks the tests of the thread
# suites only, and the tests of a locked suite hold its lock. Run with cmake -P; -DWORK=<empty folder>.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/fake.sh" [=[#!/bin/sh
case "$1" in
  --gtest_list_tests) printf 'Fails.\n  One\nLong.\n  Skipped\n' ;;
  --gtest_filter=Fails.*) echo '[  FAILED  ] Fails.One'; echo '[  PASSED  ] 0 tests.'; exit 1 ;;
  --gtest_filter=Long.Skipped) echo '[  SKIPPED ] 1 test'; echo '[  PASSED  ] 0 tests.'; exit 0 ;;
esac
]=])
file(CHMOD "${WORK}/fake.sh" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
execute_process(COMMAND "${CMAKE_COMMAND}" -DPROGRAM=${WORK}/fake.sh -DCTEST_FILE=${WORK}/CTestTestfile.cmake
                        -DWORKING_DIRECTORY=${WORK} -DLONG_SUITES=Long -DTHREAD_SUITES=Long
                        -DLOCKED_SUITES=Long=the-lock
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
if(NOT labelled MATCHES "Long\\.Skipped" OR labelled MATCHES "Fails\\.")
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
  string(JSON properties GET "${tests}" ${i} properties)
  string(JSON n LENGTH "${properties}")
  math(EXPR lastProperty "${n} - 1")
  foreach(k RANGE ${lastProperty})
    string(JSON property GET "${properties}" ${k} name)
    if(property STREQUAL "RESOURCE_LOCK")
      string(JSON locks GET "${properties}" ${k} value)
    endif()
  endforeach()
  if(name STREQUAL "Long.Skipped" AND NOT locks MATCHES "the-lock")
    message(FATAL_ERROR "the test of a locked suite does not hold its lock:\n${shown}")
  elseif(NOT name STREQUAL "Long.Skipped" AND locks)
    message(FATAL_ERROR "the test of a suite without a lock holds one:\n${shown}")
  endif()
endforeach()
