# Run by ctest as it reads the tests: lists the suites of one test program
# (--gtest_list_tests) and adds an entry for each. Set by the including
# file: suites_name, suites_program, suites_run (a launcher, or empty),
# suites_environment, suites_timeout, suites_skip_code (the launcher's
# status for "cannot run here", or empty) and suites_only (the suites to
# add, by their name after any "Prefix/"; empty for all).
execute_process(COMMAND ${suites_program} --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE listing_errors RESULT_VARIABLE status TIMEOUT 300)
if(NOT status EQUAL 0)
  # A program that is missing or cannot list its tests stays one entry,
  # which runs it whole and so fails where everyone sees it.
  add_test(${suites_name} ${suites_run} ${suites_program})
  set_tests_properties(${suites_name} PROPERTIES ENVIRONMENT "${suites_environment}" TIMEOUT ${suites_timeout})
  if(suites_skip_code)
    set_tests_properties(${suites_name} PROPERTIES SKIP_RETURN_CODE ${suites_skip_code})
  endif()
  return()
endif()
# A suite's line is its name and a dot at the start of the line, perhaps
# followed by a comment ("  # TypeParam = ..."); its tests are indented.
string(REGEX MATCHALL "(^|\n)[^ \n][^\n]*" suite_lines "${listing}")
foreach(line IN LISTS suite_lines)
  string(STRIP "${line}" line)
  if(line MATCHES "^([^ ]+)\\.( +#.*)?$")
    set(suite ${CMAKE_MATCH_1})
    string(REGEX REPLACE "^.*/" "" bare_suite "${suite}")
    list(FIND suites_only "${bare_suite}" listed)
    if(suites_only AND listed EQUAL -1)
      continue()
    endif()
    add_test(${suites_name}.${suite} ${suites_run} ${suites_program} --gtest_filter=${suite}.*)
    set_tests_properties(${suites_name}.${suite} PROPERTIES ENVIRONMENT "${suites_environment}"
      TIMEOUT ${suites_timeout})
    if(suites_skip_code)
      set_tests_properties(${suites_name}.${suite} PROPERTIES SKIP_RETURN_CODE ${suites_skip_code})
    endif()
  endif()
endforeach()
