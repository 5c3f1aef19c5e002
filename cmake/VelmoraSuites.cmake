# Read by CTest before it runs the tests of one GoogleTest program (see
# _velmora_test_program in Velmora.cmake): lists the program's tests and
# makes one CTest test of each suite, written to a file that is made again
# only when the program is newer.
#
# Why suites and not single cases: a program built with the sanitizers takes
# about a second of processor time to start and to check for leaks at its end,
# as long as most cases take to run; on a two-core machine, starting every
# case apart cost a third of the test run.
#
# Variables set by the caller:
#   program      the test program
#   list_file    where the CTest commands are written
#   labels       the program's labels
#   prefix       what each test's name starts with (the library's label, or
#                the window program's name without "test_")
#   launcher     a command the program runs under ("" for none): window
#                programs run on an X server of their own
#   alone        true when every test of the program runs alone (RUN_SERIAL)
#   timeout      the timeout of one case, in seconds
#   environment  the environment of the tests (a list of NAME=value)
#   serial       a regex: cases whose full name matches run alone (RUN_SERIAL)
#   exhaustive   ON to make tests of the ...Exhaustive suites, OFF to leave
#                them out

function(_velmora_quote out value)
  # A bracket argument long enough that no name can end it.
  set(${out} "[==[${value}]==]" PARENT_SCOPE)
endfunction()

function(_velmora_add_suite_test out_var name filter suite_labels suite_timeout run_serial)
  get_filename_component(folder "${program}" DIRECTORY)
  _velmora_quote(quoted_name "${name}")
  _velmora_quote(quoted_program "${program}")
  _velmora_quote(quoted_filter "--gtest_filter=${filter}")
  _velmora_quote(quoted_labels "${suite_labels}")
  _velmora_quote(quoted_environment "${environment}")
  _velmora_quote(quoted_folder "${folder}")
  set(command "${quoted_program}")
  if(NOT launcher STREQUAL "")
    _velmora_quote(quoted_launcher "${launcher}")
    set(command "${quoted_launcher} ${quoted_program}")
  endif()
  string(APPEND ${out_var}
    "add_test(${quoted_name} ${command} ${quoted_filter})\n"
    "set_tests_properties(${quoted_name} PROPERTIES LABELS ${quoted_labels} TIMEOUT ${suite_timeout}"
    " ENVIRONMENT ${quoted_environment} WORKING_DIRECTORY ${quoted_folder}")
  if(run_serial OR alone)
    string(APPEND ${out_var} " RUN_SERIAL TRUE")
  endif()
  # Window tests wait on their windows for most of their time: started
  # first, they run beside the rest instead of after it, and take one of the
  # scheduler's slots where a test that computes takes two (the top
  # CMakeLists.txt).
  if(NOT launcher STREQUAL "")
    string(APPEND ${out_var} " COST 100")
  else()
    string(APPEND ${out_var} " PROCESSORS 2")
  endif()
  string(APPEND ${out_var} ")\n")
  set(${out_var} "${${out_var}}" PARENT_SCOPE)
endfunction()

# A run of cases gets their time, up to five of them.
macro(_velmora_add_run_test out_var name filter cases)
  set(shares ${cases})
  if(shares GREATER 5)
    set(shares 5)
  endif()
  math(EXPR run_timeout "${timeout} * ${shares}")
  _velmora_add_suite_test(${out_var} "${name}" "${filter}" "${suite_labels}" ${run_timeout} FALSE)
endmacro()

function(velmora_write_suites)
  get_filename_component(program_name "${program}" NAME)
  execute_process(COMMAND "${program}" --gtest_list_tests
    TIMEOUT 300
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_errors
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    # The program cannot list its tests: one test that tries again, so the
    # failure shows in the results with the program's own words.
    set(lines "")
    _velmora_add_suite_test(lines "${program_name}.list" "*" "${labels}" ${timeout} FALSE)
    string(REPLACE "--gtest_filter=*" "--gtest_list_tests" lines "${lines}")
    file(WRITE "${list_file}" "${lines}")
    return()
  endif()

  # A suite line has no indent ("Suite." or "Prefix/Suite/0.  # TypeParam = x");
  # a case line is indented by two spaces and may end in a comment.
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" listing "${listing}")
  set(suites "")
  set(suite "")
  foreach(line IN LISTS listing)
    if(line MATCHES "^([^ ]+)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set(cases_${suite} "")
    elseif(NOT suite STREQUAL "" AND line MATCHES "^  ([^ ]+)")
      list(APPEND cases_${suite} "${CMAKE_MATCH_1}")
    endif()
  endforeach()

  # Suites are named after the program (its first label, or the window
  # program's name): two programs may have suites of one name.
  set(lines "")
  foreach(suite IN LISTS suites)
    set(suite_labels "${labels}")
    if(suite MATCHES "Exhaustive(/|$)")
      if(NOT exhaustive)
        continue()
      endif()
      list(APPEND suite_labels exhaustive)
    endif()
    # Cases that time a pace or a rate run alone, each its own test; a large
    # suite (a table of parameters) is cut into runs of at most 24 cases, so
    # that it does not keep one core busy after the others have finished.
    set(rest "")
    foreach(case IN LISTS cases_${suite})
      if(serial AND "${suite}.${case}" MATCHES "${serial}")
        _velmora_add_suite_test(lines "${prefix}/${suite}.${case}" "${suite}.${case}" "${suite_labels}" ${timeout} TRUE)
      else()
        list(APPEND rest "${suite}.${case}")
      endif()
    endforeach()
    list(LENGTH rest count)
    if(count EQUAL 0)
      continue()
    endif()
    list(LENGTH cases_${suite} all)
    if(count EQUAL all AND count LESS_EQUAL 24)
      _velmora_add_run_test(lines "${prefix}/${suite}" "${suite}.*" ${count})
      continue()
    endif()
    set(part 1)
    while(count GREATER 0)
      set(run_length ${count})
      if(run_length GREATER 24)
        set(run_length 24)
      endif()
      list(SUBLIST rest 0 ${run_length} run)
      if(count GREATER run_length)
        list(SUBLIST rest ${run_length} -1 rest)
      endif()
      list(JOIN run ":" filter)
      _velmora_add_run_test(lines "${prefix}/${suite}/${part}" "${filter}" ${run_length})
      math(EXPR part "${part} + 1")
      math(EXPR count "${count} - ${run_length}")
    endwhile()
  endforeach()
  file(WRITE "${list_file}" "${lines}")
endfunction()
