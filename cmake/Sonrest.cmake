# Shared build settings and the helpers every folder uses.

set(SONREST_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)

# The unit tests' own files are compiled with line tables only (-g1) instead of full debug
# information, and at -O1 where the build optimises: GoogleTest's macros make the full
# information and the -O2 passes of a test file cost as much to compile as the code itself,
# while failures and sanitizer reports still name the file and line, and the code under test
# keeps the build type's flags. Turn this on to step through a test with its locals in a
# debugger.
option(SONREST_FULL_TEST_DEBUG_INFO "Compile the unit tests with full debug information" OFF)
if(SONREST_FULL_TEST_DEBUG_INFO)
  set(SONREST_TEST_DEBUG_INFO "")
else()
  set(SONREST_TEST_DEBUG_INFO $<$<CONFIG:Debug,RelWithDebInfo>:-g1> $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
endif()

if(SONREST_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(SONREST_FUZZ)
  # Every library gets coverage instrumentation; only the fuzz targets link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# sonrest_core_library(<name> SOURCES ... [DEPS ...])
# A library that must never see Qt: the platform core, storage, the engines, the CD library.
function(sonrest_core_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${SONREST_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# sonrest_qt_library(<name> SOURCES ... [DEPS ...]): a library of widgets and dialogs.
function(sonrest_qt_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT SONREST_WITH_QT)
    return()
  endif()
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${SONREST_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} Qt6::Widgets Qt6::PrintSupport)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} Qt6::Widgets Qt6::PrintSupport)
  endif()
endfunction()

# sonrest_test(<name> SOURCES ... DEPS ... [QT]): one GoogleTest executable under CTest. A test
# that hangs is stopped after five minutes, so a fault never stalls CI.
function(sonrest_test name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_QT AND NOT SONREST_WITH_QT)
    return()
  endif()
  if(NOT ARG_SOURCES)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${SONREST_WARNINGS} -Wno-conversion ${SONREST_TEST_DEBUG_INFO})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} test_support GTest::gtest GTest::gmock GTest::gtest_main)
  if(ARG_QT)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endif()
endfunction()
