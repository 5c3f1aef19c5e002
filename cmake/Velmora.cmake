# velmora_library(<name> [DEPS <targets>...])
# One static library per folder: every .cpp file of the calling folder (and of
# its Backends/ sub-folder, if any) belongs to it. A folder without sources yet
# becomes an interface library, so dependents can name it already.
function(velmora_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    # The sanitizer build optimises the program's own code a little (-O1):
    # the tests spend most of their time in it, and unoptimised code checked
    # by AddressSanitizer runs several times slower. The test programs' own
    # files stay unoptimised, being mostly the test framework's templates,
    # which are costly to optimise and cheap to run.
    if(VELMORA_SANITIZE)
      target_compile_options(${name} PRIVATE -O1)
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# velmora_tests(<label> [TIMEOUT <seconds>] [GUI_ALONE] [LSAN_SUPPRESSED] DEPS <targets>...
#               [BUILD_DEPS <targets>...])
# Every *Test.cpp of the calling folder and of its sub-folders (a library
# grouped by concern keeps its tests grouped the same way) becomes part of one test program,
# test_<label>; files ending in GuiTest.cpp go into test_<label>_gui, which
# needs a display and carries the label "gui" too. Each GoogleTest suite is
# one CTest test, with a timeout for each case, up to five. Helpers shared by all test programs live
# in tests/support/, a folder's own in its support/.
#
# GUI_ALONE makes the window program run while no other test runs: some of
# its cases time the pointer's and the loop's events against the real clock
# within a few frames.
#
# BUILD_DEPS names targets every program of the folder needs built before it
# runs (a tool it starts, files it reads), not linked.
#
# LSAN_SUPPRESSED lets a program that calls fontconfig or SDL itself have the
# caches those libraries keep for the process suppressed (tests/lsan.supp),
# as the window programs always do; every other program runs with none.
function(velmora_tests label)
  cmake_parse_arguments(ARG "LSAN_SUPPRESSED;GUI_ALONE" "TIMEOUT" "DEPS;BUILD_DEPS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  file(GLOB_RECURSE all CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp")
  file(GLOB_RECURSE gui CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*GuiTest.cpp")
  file(GLOB support CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp")
  list(REMOVE_ITEM all ${gui} "")
  if(all)
    _velmora_test_program(test_${label} "${label}" "${all};${support}" "${ARG_DEPS}" ${ARG_TIMEOUT} FALSE)
    if(ARG_LSAN_SUPPRESSED)
      set_property(TARGET test_${label} PROPERTY VELMORA_LSAN_SUPPRESSED TRUE)
    endif()
  endif()
  if(gui)
    _velmora_test_program(test_${label}_gui "${label};gui" "${gui};${support}" "${ARG_DEPS}" ${ARG_TIMEOUT} TRUE)
    if(ARG_GUI_ALONE)
      set_property(TARGET test_${label}_gui PROPERTY VELMORA_GUI_ALONE TRUE)
    endif()
  endif()
  if(ARG_BUILD_DEPS)
    foreach(program test_${label} test_${label}_exhaustive test_${label}_gui)
      if(TARGET ${program})
        add_dependencies(${program} ${ARG_BUILD_DEPS})
      endif()
    endforeach()
  endif()
endfunction()

# Runs a window test's command on an X server and in XDG folders of its own.
set(VELMORA_OWN_DISPLAY "${PROJECT_SOURCE_DIR}/tests/support/own_display.sh")

# One test program's executable, with what every test file may use.
function(_velmora_test_executable target sources deps serial)
  add_executable(${target} ${ARGN} ${sources})
  # Every test case starts its program afresh: a position-independent
  # program built with the sanitizers spends a large part of a short test
  # relocating itself (over a million relocations) before main.
  target_link_options(${target} PRIVATE -no-pie)
  target_link_libraries(${target} PRIVATE ${deps} velmora_test_support GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  # The test framework's headers, the standard library's and, in window
  # programs, GTK's are most of what a test file parses: each program of the
  # sanitizer build parses them once. (A cold two-core build spends most of
  # its time on the tests.) Not in the optimised builds: there GCC 12 takes
  # the standard library's inlined string copies, met through a precompiled
  # header, for the test's own code and warns of bounds it cannot see.
  #
  # The sanitizer build also compiles the test files eight to a unit: each
  # test file instantiates much the same templates of the framework and the standard
  # library, and generating that code again for every file was most of the
  # build. So file-local names differ between the test files of a folder.
  # (GCC's warning about a fixture in an anonymous namespace of another
  # file is about headers, which these files are not.)
  #
  # The test files themselves are checked by AddressSanitizer alone: the
  # undefined-behaviour checks are for the program's code, which the
  # libraries hold and keep, while in the test files, mostly the framework's
  # templates, they made GCC take over half as long again.
  if(VELMORA_SANITIZE)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage -fno-sanitize=undefined,${VELMORA_FLOAT_CHECKS})
    target_precompile_headers(${target} PRIVATE
      <gtest/gtest.h> <gmock/gmock.h>
      <algorithm> <array> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
      <functional> <map> <memory> <optional> <set> <string> <string_view>
      <utility> <vector>
      $<$<BOOL:${serial}>:<gtk/gtk.h$<ANGLE-R>>)
  endif()
  target_compile_definitions(${target} PRIVATE
    VELMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VELMORA_BINARY_DIR="${PROJECT_BINARY_DIR}")
endfunction()

function(_velmora_test_program target labels sources deps timeout serial)
  _velmora_test_executable(${target} "${sources}" "${deps}" ${serial})
  # Each suite of the program is one CTest test (cmake/VelmoraSuites.cmake),
  # made when CTest starts, from the program's own list of its tests.
  set(partial_program "")
  if(serial)
    # Window tests run each suite on an X server of its own
    # (VELMORA_OWN_DISPLAY): the suites of one program spread over the
    # machine's cores instead of waiting on one another's windows, unless
    # the program asks to run alone (GUI_ALONE). Only window programs may have
    # leaks suppressed: the caches the font libraries keep for the process
    # (tests/lsan.supp), each one printed. A GTK critical message ends the
    # program, so no test passes with one.
    set(launcher "${VELMORA_OWN_DISPLAY}")
    set(prefix "${target}")
    string(REGEX REPLACE "^test_" "" prefix "${prefix}")
    set(environment "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=1;G_DEBUG=fatal-criticals")
    set(exhaustive OFF)
  else()
    set(launcher "")
    list(GET labels 0 prefix)
    set(environment "$<$<BOOL:$<TARGET_PROPERTY:${target},VELMORA_LSAN_SUPPRESSED>>:LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=1>")
    # A suite named ...Exhaustive runs a whole table of which the sanitizer
    # build tries a sample: it is a test of the optimised builds only,
    # labelled "exhaustive" besides its library's label.
    if(VELMORA_SANITIZE)
      set(exhaustive OFF)
    else()
      set(exhaustive ON)
    endif()
    # The programs that hold such suites make the target velmora_exhaustive
    # (see the top CMakeLists.txt).
    set(exhaustive_sources "")
    foreach(src IN LISTS sources)
      file(STRINGS "${src}" exhaustive_suites
        REGEX "^(TEST|TEST_F|TEST_P)\\([A-Za-z0-9_]*Exhaustive,|^INSTANTIATE_TEST_SUITE_P\\([A-Za-z0-9_]*, *[A-Za-z0-9_]*Exhaustive")
      if(exhaustive_suites)
        list(APPEND exhaustive_sources "${src}")
      endif()
    endforeach()
    # A machine with few cores builds, instead of the whole program, one of
    # only the test files that hold such suites, and the folder's helpers
    # (scripts/test.sh --exhaustive): the sanitizer build has compiled the
    # rest. It is listed in the whole program's place while that is absent.
    if(exhaustive_sources AND exhaustive)
      set(helpers ${sources})
      list(FILTER helpers EXCLUDE REGEX "Test\\.cpp$")
      _velmora_test_executable(${target}_exhaustive "${exhaustive_sources};${helpers}" "${deps}" FALSE EXCLUDE_FROM_ALL)
      set_property(GLOBAL APPEND PROPERTY VELMORA_EXHAUSTIVE_PROGRAMS ${target}_exhaustive)
      set(partial_program "$<TARGET_FILE:${target}_exhaustive>")
    endif()
  endif()
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  set(script "${PROJECT_SOURCE_DIR}/cmake/VelmoraSuites.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(program [==[$<TARGET_FILE:${target}>]==])
if(NOT EXISTS \"\${program}\" AND NOT [==[${partial_program}]==] STREQUAL \"\" AND EXISTS [==[${partial_program}]==])
  set(program [==[${partial_program}]==])
endif()
set(list_file [==[${list_file}]==])
if(NOT EXISTS \"\${list_file}\" OR \"\${program}\" IS_NEWER_THAN \"\${list_file}\"
    OR \"\${CMAKE_CURRENT_LIST_FILE}\" IS_NEWER_THAN \"\${list_file}\"
    OR [==[${script}]==] IS_NEWER_THAN \"\${list_file}\")
  set(labels [==[${labels}]==])
  set(prefix [==[${prefix}]==])
  set(launcher [==[${launcher}]==])
  set(timeout ${timeout})
  set(environment [==[${environment}]==])
  set(serial [==[$<TARGET_PROPERTY:${target},VELMORA_SERIAL>]==])
  set(alone [==[$<TARGET_PROPERTY:${target},VELMORA_GUI_ALONE>]==])
  set(exhaustive ${exhaustive})
  include([==[${script}]==])
  velmora_write_suites()
endif()
include(\"\${list_file}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# velmora_serial_tests(<program> <regex>...)
# The cases of a program of the calling folder whose full names match a regex
# run while no other test runs (RUN_SERIAL), each as a test of its own: they
# time a pace, a rate or a length against the real clock, and the suite's own
# parallel tests would be load they need not meet. Each call says why in one
# line.
function(velmora_serial_tests target)
  string(JOIN "|" pattern ${ARGN})
  set_property(TARGET ${target} PROPERTY VELMORA_SERIAL "${pattern}")
endfunction()
