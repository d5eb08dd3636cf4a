# larkspur_test(NAME SOURCES... LIBS ...): one GoogleTest binary per subsystem, run by ctest.
function(larkspur_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # Where the built programs and the source tree are, for tests that start or read them.
  target_compile_definitions(${name} PRIVATE LARKSPUR_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
                                             LARKSPUR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# larkspur_fuzz(NAME SOURCE LIBS...): a libFuzzer target, part of fuzz_all.
function(larkspur_fuzz name source)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz_all ${name})
endfunction()
