# Build helpers. The project's own libraries and the third-party ones they wrap are kept apart:
#   - third-party libraries are found once, below, as ext:: targets;
#   - zl_library links the project's own libraries (DEPS) PUBLIC and third-party ones (THIRD_PARTY) PRIVATE,
#     so whoever links an engine library never compiles against the SDL, GL, ImGui, Bullet or curl it wraps.

# ---------------------------------------------------------------- third-party libraries
find_package(PkgConfig REQUIRED)
find_package(SDL2 REQUIRED)
add_library(ext::SDL2 INTERFACE IMPORTED)  # include as <SDL.h>
target_link_libraries(ext::SDL2 INTERFACE SDL2::SDL2)

pkg_check_modules(ZL_EPOXY REQUIRED IMPORTED_TARGET epoxy)
add_library(ext::epoxy INTERFACE IMPORTED)  # OpenGL through <epoxy/gl.h>
target_link_libraries(ext::epoxy INTERFACE PkgConfig::ZL_EPOXY)

pkg_check_modules(ZL_BULLET REQUIRED IMPORTED_TARGET bullet)
add_library(ext::bullet INTERFACE IMPORTED)
target_link_libraries(ext::bullet INTERFACE PkgConfig::ZL_BULLET)

# Debian's libimgui.a holds the SDL2 and OpenGL3 backends.
find_path(ZL_IMGUI_INCLUDE imgui.h PATH_SUFFIXES imgui REQUIRED)
find_library(ZL_IMGUI_LIB imgui REQUIRED)
add_library(ext::imgui INTERFACE IMPORTED)
target_include_directories(ext::imgui INTERFACE ${ZL_IMGUI_INCLUDE} ${ZL_IMGUI_INCLUDE}/backends)
target_link_libraries(ext::imgui INTERFACE ${ZL_IMGUI_LIB} ext::SDL2 ${CMAKE_DL_LIBS})

find_library(ZL_STB_LIB stb REQUIRED)
add_library(ext::stb INTERFACE IMPORTED)  # <stb/stb_*.h>
target_link_libraries(ext::stb INTERFACE ${ZL_STB_LIB})

find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
add_library(ext::curl INTERFACE IMPORTED)  # libcurl with the OpenSSL it checks certificates through
target_link_libraries(ext::curl INTERFACE CURL::libcurl OpenSSL::SSL OpenSSL::Crypto)

# ---------------------------------------------------------------- the project's own libraries

# zl_library(NAME SOURCES ... [DEPS own libraries] [THIRD_PARTY ext:: targets]): one static library per folder.
# Includes are written from the repository root ("engine/scene/Object.hpp"); a library's private headers sit
# in its private/ folder and are included by its own sources only (scripts/check-includes.sh checks).
function(zl_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;THIRD_PARTY" ${ARGN})
  foreach(dep ${A_DEPS})
    if(NOT dep MATCHES "^(zl_|zephlan_)")
      message(FATAL_ERROR "${name}: '${dep}' is not one of the project's libraries; list it under THIRD_PARTY")
    endif()
  endforeach()
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_THIRD_PARTY})
endfunction()

# zl_test(NAME SOURCES ... DEPS ... [LABELS ...]): one GoogleTest executable registered with ctest. A test may
# link a third-party library itself when it drives one directly (SDL events, GL reads).
if(ZEPHLAN_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
function(zl_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  # zl_test_main (tests/support/TestMain.cpp): each test program gets a temporary folder of its own and removes it.
  target_link_libraries(${name} PRIVATE ${A_DEPS} zl_test_main GTest::gtest GTest::gmock)
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS "${A_LABELS}")
endfunction()
