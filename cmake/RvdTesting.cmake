# GoogleTest under CTest. Labels: unit (no outside tools), fs (needs mkntfs, ntfscp,
# mkfs.fat, mtools, sfdisk), gui (needs Xvfb).
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  # A Windows cross build only proves that the Windows modules compile and link
  # against the real headers; the tests run in the Linux build. rvd_add_test does
  # nothing, and a folder's tests/ (which may also look for test-only packages or
  # set properties on its test programs) is not entered at all.
  function(rvd_add_test)
  endfunction()
  macro(add_subdirectory folder)
    if(NOT "${folder}" STREQUAL "tests")
      _add_subdirectory(${ARGV})
    endif()
  endmacro()
  return()
endif()

enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

# rvd_add_test(NAME name LABEL unit|fs|gui SOURCES ... LIBS ...)
# Builds one GoogleTest program and registers its tests with the given label.
function(rvd_add_test)
  cmake_parse_arguments(T "" "NAME;LABEL;WORKING_DIRECTORY" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  if(NOT T_WORKING_DIRECTORY)
    set(T_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES RVD_TEST_WORKING_DIRECTORY ${T_WORKING_DIRECTORY})
  # Test programs live in tests/, the libraries they load in bin/.
  set_target_properties(${T_NAME} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    INSTALL_RPATH "$ORIGIN/../bin")
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # GUI tests run with GLib's slice allocator off, so that the sanitizers see every
  # toolkit object that is used after it was freed.
  set(environment "")
  if(T_LABEL STREQUAL "gui")
    set(environment ENVIRONMENT G_SLICE=always-malloc)
  endif()
  gtest_discover_tests(${T_NAME}
    WORKING_DIRECTORY ${T_WORKING_DIRECTORY}
    PROPERTIES LABELS ${T_LABEL} ${environment}
    DISCOVERY_TIMEOUT 60)
endfunction()

# rvd_add_valgrind_walk(NAME name PROGRAM gui-test-target FILTER gtest-filter [TIMEOUT s]
#                       [SUPPRESSIONS file...])
# Runs the chosen walks of a GUI test program under valgrind's memcheck, labelled
# `valgrind`: a write into freed memory from inside GLib or GTK (a weak pointer cleared,
# a handler called with a deleted object) is invisible to AddressSanitizer, which does
# not instrument those libraries, and fails the walk here. valgrind cannot run a
# sanitizer build, so the walks exist only in builds without RVD_SANITIZE. The
# suppressions cover one-time allocations and uninitialised bytes inside the toolkit's
# own libraries only; every invalid read or write fails the walk. A walk that loads a
# library of its own (libparted through the FAT copier) names the file of that
# library's few start-up reports in SUPPRESSIONS, kept beside the walk.
find_program(RVD_VALGRIND valgrind)
set(RVD_VALGRIND_SUPPRESSIONS ${CMAKE_SOURCE_DIR}/console/shell/testing/valgrind-toolkit.supp)
function(rvd_add_valgrind_walk)
  if(RVD_SANITIZE OR NOT RVD_VALGRIND)
    return()
  endif()
  cmake_parse_arguments(W "" "NAME;PROGRAM;FILTER;TIMEOUT" "SUPPRESSIONS" ${ARGN})
  if(NOT W_TIMEOUT)
    set(W_TIMEOUT 600)
  endif()
  set(extra "")
  foreach(file ${W_SUPPRESSIONS})
    list(APPEND extra --suppressions=${file})
  endforeach()
  get_target_property(directory ${W_PROGRAM} RVD_TEST_WORKING_DIRECTORY)
  add_test(NAME ${W_NAME}
    COMMAND ${RVD_VALGRIND} --tool=memcheck --error-exitcode=97 --leak-check=no --num-callers=40
      --suppressions=${RVD_VALGRIND_SUPPRESSIONS} ${extra} $<TARGET_FILE:${W_PROGRAM}> --gtest_filter=${W_FILTER}
    WORKING_DIRECTORY ${directory})
  # GLib's slice allocator would hide freed toolkit objects from memcheck; the
  # program's own waits stretch, as everything runs many times slower.
  set_tests_properties(${W_NAME} PROPERTIES LABELS valgrind TIMEOUT ${W_TIMEOUT}
    ENVIRONMENT "G_SLICE=always-malloc;RVD_TEST_SLOWDOWN=10")
endfunction()
