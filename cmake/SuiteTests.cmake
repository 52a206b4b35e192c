# Run after a test program is linked: lists its tests and writes the ctest file that runs them, one process per
# test suite. A sanitized test program takes about a second to start and end, which over some two thousand tests
# was a third of a two-core run; a suite's tests already run together whenever the program runs on its own.
# A parameterized test stays a process of its own: those are the long end-to-end runs that want cores in parallel.
#
#   cmake -DPROGRAM=<test program> -DOUTPUT=<ctest file> -DWORKING_DIRECTORY=<folder> -P SuiteTests.cmake

execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${status}):\n${errors}")
endif()

# The properties every test process gets: the same zone everywhere, and text recognition's worker threads
# limited, since test programs already run side by side on all cores.
set(properties "WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==] ENVIRONMENT TZ=UTC ENVIRONMENT_MODIFICATION OMP_THREAD_LIMIT=set:1")
set(script "")
set(suite "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # Lines read "Suite." and "  Test", either perhaps followed by "  # GetParam() = ..." or "  # TypeParam = ...".
  string(REGEX REPLACE " *#.*$" "" line "${line}")
  if(line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^ ")
    string(REGEX REPLACE "\\.$" "" suite "${line}")
    if(NOT suite MATCHES "/")
      string(APPEND script "add_test([==[${suite}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
                           "set_tests_properties([==[${suite}]==] PROPERTIES ${properties})\n")
    endif()
  elseif(suite MATCHES "/")
    string(STRIP "${line}" test)
    set(name "${suite}.${test}")
    string(APPEND script "add_test([==[${name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${name}]==])\n"
                         "set_tests_properties([==[${name}]==] PROPERTIES ${properties} "
                         "SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==])\n")
  endif()
endforeach()
file(WRITE "${OUTPUT}" "${script}")
