# Shared build settings and the one helper that registers every test.

function(vorlane_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  # Continuous integration (CI=true) keeps the build free of warnings: there they are errors.
  if("$ENV{CI}" STREQUAL "true")
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # GCC 12 reports -Wrestrict inside libstdc++'s std::string when optimising (appending to or
  # assigning a short text) where nothing overlaps: GCC bug 105329, gone in GCC 13.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()

# vorlane_add_test(NAME name SOURCES a.cpp ... LIBS lib ...)
# Builds one GoogleTest executable and registers its cases with CTest.
function(vorlane_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  vorlane_set_warnings(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS})
  target_compile_definitions(${T_NAME} PRIVATE
    VORLANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VORLANE_FIXTURE_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

include(VorlaneVersion)
