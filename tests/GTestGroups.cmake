# Writes the CTest file of one GoogleTest program from the cases it lists (run after each build of
# the program, cmake -P):
#   -DPROGRAM=<test program> -DCTEST_FILE=<file to write> -DWORKING_DIRECTORY=<folder>
#   -DLONG_SUITES=<suite,suite...> [-DTHREAD_SUITES=<suite,suite...>] [-DLOCKED_SUITES=<suite=lock,...>]
#   [-DCOSTS=<file of lines "seconds test">]
# A process start of a test program costs about as much as a suite of small cases (the programs
# are large and carry the sanitizers), so each suite runs in one process: the CTest test "Suite.*".
# The suites of LONG_SUITES take long per case (they start the real program under a virtual
# display, LibreOffice or a tool, or run long mutation series): each of their cases is a test of its
# own, "Suite.Case", so that they run side by side, and they are started before the others.
# Without a record of past times (a clean clone), CTest starts the tests by their COST, highest
# first, and those of equal COST in the order they are listed. A test of the COSTS file costs its
# seconds there, so the longest start first; another case of a long suite costs LONG_CASE_COST (less
# than any test of the file, more than a suite run as one test), a suite run as one test 0 (CTest
# then orders it by its past times where it has them; it uses them for no test of a COST above 0).
# The tests of THREAD_SUITES carry the label "threads" (ctest -L threads).
# The tests of a suite of LOCKED_SUITES hold a thing of the machine that only one test at a time
# may use (a print system): they carry its name as their RESOURCE_LOCK, so that CTest runs them one
# after the other and gives the places of those that would wait to other tests. Each of them costs
# the sum of the costs of the tests of its lock (the time of the whole chain), so the chain starts
# first and the next of it follows as soon as one ends.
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
set(LONG_CASE_COST 10)
if(COSTS)
  file(STRINGS "${COSTS}" cost_lines REGEX "^[0-9]")
  foreach(line IN LISTS cost_lines)
    if(line MATCHES "^([0-9]+) +([^ ]+)$")
      set("cost_${CMAKE_MATCH_2}" "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endif()

# The tests: name, suite, filter and skip pattern, with their costs.
set(tests)
function(kx_test name suite filter cost skip)
  if(DEFINED "cost_${name}")
    set(cost "${cost_${name}}")
  endif()
  set("suite_${name}" "${suite}" PARENT_SCOPE)
  set("filter_${name}" "${filter}" PARENT_SCOPE)
  set("skip_${name}" "${skip}" PARENT_SCOPE)
  set("testcost_${name}" "${cost}" PARENT_SCOPE)
  if(DEFINED "lock_${suite}")
    set(chain 0)
    if(DEFINED "chain_${lock_${suite}}")
      set(chain "${chain_${lock_${suite}}}")
    endif()
    math(EXPR chain "${chain} + ${cost}")
    set("chain_${lock_${suite}}" "${chain}" PARENT_SCOPE)
  endif()
  set(tests ${tests} "${name}" PARENT_SCOPE)
endfunction()
foreach(suite IN LISTS suites)
  if(suite IN_LIST LONG_SUITES)
    foreach(case IN LISTS cases_${suite})
      kx_test("${suite}.${case}" "${suite}" "${suite}.${case}" ${LONG_CASE_COST} "\\[  SKIPPED \\]")
    endforeach()
  else()
    # A suite run as one test has no skip pattern: a suite whose cases all failed also passes
    # none, and must show as failed. A suite whose cases were all skipped shows as passed.
    kx_test("${suite}.*" "${suite}" "${suite}.*" 0 "")
  endif()
endforeach()

set(script "")
foreach(name IN LISTS tests)
  set(suite "${suite_${name}}")
  set(cost "${testcost_${name}}")
  if(DEFINED "lock_${suite}")
    set(cost "${chain_${lock_${suite}}}")
  endif()
  string(APPEND script "add_test([==[${name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${filter_${name}}]==])\n")
  string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]"
                       " ENVIRONMENT QT_QPA_PLATFORM=offscreen COST ${cost}")
  if(skip_${name})
    string(APPEND script " SKIP_REGULAR_EXPRESSION [==[${skip_${name}}]==]")
  endif()
  if(suite IN_LIST THREAD_SUITES)
    string(APPEND script " LABELS threads")
  endif()
  if(DEFINED "lock_${suite}")
    string(APPEND script " RESOURCE_LOCK [==[${lock_${suite}}]==]")
  endif()
  string(APPEND script ")\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
