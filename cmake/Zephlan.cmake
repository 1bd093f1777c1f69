# zl_library(NAME SOURCES ... DEPS ...): one static library per folder.
function(zl_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# zl_test(NAME SOURCES ... DEPS ... [LABELS ...]): one GoogleTest executable registered with ctest.
find_package(GTest QUIET)
function(zl_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  # zl_test_main (tests/TestMain.cpp): each test program gets a temporary folder of its own and removes it.
  target_link_libraries(${name} PRIVATE ${A_DEPS} zl_test_main GTest::gtest GTest::gmock)
  include(GoogleTest)
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS "${A_LABELS}")
endfunction()
