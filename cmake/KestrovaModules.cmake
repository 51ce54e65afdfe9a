# Helpers shared by every module, test and benchmark folder.

# Warnings for our own code; third-party headers come in as SYSTEM includes.
add_library(kestrova_warnings INTERFACE)
target_compile_options(kestrova_warnings INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports false positives on coroutine frames and std::variant copies.
  target_compile_options(kestrova_warnings INTERFACE -Wno-maybe-uninitialized -Wno-dangling-pointer -Wno-mismatched-new-delete)
endif()

# kestrova_module(NAME [DEPS dep...] [SOURCES extra...])
# Builds src/NAME/*.cpp into the static library kestrova_NAME.
function(kestrova_module name)
  cmake_parse_arguments(M "" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs AND NOT M_SOURCES)
    # A module folder whose code has not been written yet.
    add_library(kestrova_${name} INTERFACE)
    target_link_libraries(kestrova_${name} INTERFACE ${M_DEPS})
    return()
  endif()
  add_library(kestrova_${name} STATIC ${srcs} ${M_SOURCES})
  target_include_directories(kestrova_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(kestrova_${name} PUBLIC ${M_DEPS} PRIVATE kestrova_warnings)
  if(TARGET kestrova_pch AND NOT name STREQUAL "pch")
    target_precompile_headers(kestrova_${name} REUSE_FROM kestrova_pch)
  endif()
endfunction()

# kestrova_test_folder(KIND NAME [DEPS dep...] [LABELS label...] [RESOURCE_LOCK name])
# Builds tests/KIND/NAME/*.cpp into one GoogleTest executable KIND_NAME, registered with ctest.
function(kestrova_test_folder kind name)
  cmake_parse_arguments(T "" "RESOURCE_LOCK" "DEPS;LABELS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  set(exe ${kind}_${name})
  add_executable(${exe} ${srcs})
  target_link_libraries(${exe} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main kestrova_warnings)
  target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(${exe} PRIVATE KESTROVA_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
  if(TARGET kestrova_test_pch)
    target_precompile_headers(${exe} REUSE_FROM kestrova_test_pch)
  endif()
  # RESOURCE_LOCK: a name that the tests of this folder hold while they run, so that no other test
  # holding it runs beside them (something they share that one of them changes).
  set(lock "")
  if(T_RESOURCE_LOCK)
    set(lock RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${kind};${T_LABELS}" ${lock} DISCOVERY_TIMEOUT 60)
endfunction()

# Every sub-folder of the current folder that has a CMakeLists.txt.
function(kestrova_add_subfolders)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
