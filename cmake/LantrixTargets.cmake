# Helpers that give every test, fuzz target and benchmark the same shape.

# lantrix_add_test(<name> SOURCES ... [LIBS ...])
# One GoogleTest binary, each TEST registered with CTest on its own.
function(lantrix_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    LANTRIX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    LANTRIX_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "LANTRIX_TESTING=1")
endfunction()

# lantrix_add_fuzzer(<name> SOURCES ... [LIBS ...])
# With LANTRIX_FUZZ the target is a libFuzzer program (fuzz/<name>); in every build a replay
# program runs the target's seed corpus (fuzz/corpus/<name>/) as a regression test.
function(lantrix_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  set(corpus ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
  if(LANTRIX_FUZZ)
    add_executable(fuzz_${name} ${ARG_SOURCES})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(fuzz_${name} PRIVATE ${ARG_LIBS})
  endif()
  add_executable(replay_${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/ReplayMain.cpp)
  target_link_libraries(replay_${name} PRIVATE ${ARG_LIBS})
  add_test(NAME fuzz_replay.${name} COMMAND replay_${name} ${corpus})
  set_tests_properties(fuzz_replay.${name} PROPERTIES TIMEOUT 300)
endfunction()

# lantrix_add_bench(<name> SOURCES ... [LIBS ...])
function(lantrix_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(bench_${name} ${ARG_SOURCES})
  target_link_libraries(bench_${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()

# lantrix_hide_internals(<target>)
# Shared libraries export only what is marked LANTRIX_EXPORT, so several of them (each with
# its own copy of the vendor's common layer) can live in one process.
function(lantrix_hide_internals target)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()
