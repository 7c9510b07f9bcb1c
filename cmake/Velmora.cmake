# Shared build settings and helpers for every Velmora target.

add_compile_options(-Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
if(VELMORA_WERROR)
  add_compile_options(-Werror)
endif()

if(VELMORA_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(VELMORA_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT VELMORA_SANITIZE STREQUAL "")
  message(FATAL_ERROR "VELMORA_SANITIZE must be empty, address or thread")
endif()

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

# Where the program finds resources/ when run from the build tree; VELMORA_RESOURCES overrides.
set(VELMORA_RESOURCE_DIR ${CMAKE_SOURCE_DIR}/resources)

# Includes are rooted at the source tree: #include "platform/foundation/Log.h".
include_directories(${CMAKE_SOURCE_DIR})

# Add every immediate subfolder of the current folder that has a CMakeLists.txt.
function(velmora_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# velmora_add_test(NAME name SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l] [FIXTURES f])
# One GoogleTest executable with the shared test support (tests/support/); each test case
# becomes its own CTest test, requiring the CTest fixtures named (set up once per run).
include(GoogleTest)
find_package(GTest REQUIRED)
function(velmora_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS;FIXTURES" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} velmora_test_support GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${T_NAME} PRIVATE VELMORA_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    VELMORA_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # Property names and values in pairs: an empty value would be dropped and shift the pairs.
  set(properties ENVIRONMENT "VELMORA_RESOURCES=${VELMORA_RESOURCE_DIR}")
  if(T_LABELS)
    list(APPEND properties LABELS "${T_LABELS}")
  endif()
  if(T_FIXTURES)
    list(APPEND properties FIXTURES_REQUIRED "${T_FIXTURES}")
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 120 PROPERTIES ${properties})
endfunction()
