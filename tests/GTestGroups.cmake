# Writes the CTest file of one GoogleTest program from the cases it lists (run after each build of
# the program, cmake -P):
#   -DPROGRAM=<test program> -DCTEST_FILE=<file to write> -DWORKING_DIRECTORY=<folder>
#   -DLONG_SUITES=<suite,suite...> [-DTHREAD_SUITES=<suite,suite...>] [-DLOCKED_SUITES=<suite=lock,...>]
# A process start of a test program costs about as much as a suite of small cases (the programs
# are large and carry the sanitizers), so each suite runs in one process: the CTest test "Suite.*".
# The suites of LONG_SUITES take long per case (they start the real program under a virtual
# display, LibreOffice or a tool, or run long mutation series): each of their cases is a test of its
# own, "Suite.Case", so that they run side by side, and they are started before the others.
# The tests of THREAD_SUITES carry the label "threads" (ctest -L threads).
# The tests of a suite of LOCKED_SUITES hold a thing of the machine that only one test at a time
# may use (a print system): they carry its name as their RESOURCE_LOCK, so that CTest runs them one
# after the other and gives the places of those that would wait to other tests.
# A case run on its own that was skipped shows as skipped; a suite run as one test shows as
# passed when all its cases were skipped (its failures must never read as skips).
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
                        "${PROGRAM}" --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 300)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${errors}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(suite)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #]+)\\.( +#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(cases_${suite})
  elseif(suite AND line MATCHES "^  ([^ #]+)")
    list(APPEND cases_${suite} "${CMAKE_MATCH_1}")
  endif()
endforeach()

string(REPLACE "," ";" LONG_SUITES "${LONG_SUITES}")
string(REPLACE "," ";" THREAD_SUITES "${THREAD_SUITES}")
string(REPLACE "," ";" LOCKED_SUITES "${LOCKED_SUITES}")
foreach(pair IN LISTS LOCKED_SUITES)
  if(pair MATCHES "^([^=]+)=(.+)$")
    set(lock_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  endif()
endforeach()
set(script "")
function(kx_add name suite filter cost skip)
  string(APPEND script "add_test([==[${name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n")
  string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]"
                       " ENVIRONMENT QT_QPA_PLATFORM=offscreen COST ${cost}")
  if(skip)
    string(APPEND script " SKIP_REGULAR_EXPRESSION [==[${skip}]==]")
  endif()
  if(suite IN_LIST THREAD_SUITES)
    string(APPEND script " LABELS threads")
  endif()
  if(DEFINED lock_${suite})
    string(APPEND script " RESOURCE_LOCK [==[${lock_${suite}}]==]")
  endif()
  string(APPEND script ")\n")
  set(script "${script}" PARENT_SCOPE)
endfunction()
foreach(suite IN LISTS suites)
  if(suite IN_LIST LONG_SUITES)
    foreach(case IN LISTS cases_${suite})
      kx_add("${suite}.${case}" "${suite}" "${suite}.${case}" 1000 "\\[  SKIPPED \\]")
    endforeach()
  else()
    # A suite run as one test has no skip pattern: a suite whose cases all failed also passes
    # none, and must show as failed. A suite whose cases were all skipped shows as passed.
    kx_add("${suite}.*" "${suite}" "${suite}.*" 0 "")
  endif()
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
