# Helpers that give every test, fuzz target and benchmark the same shape.

# The temporary folder (TMPDIR) every test runs with, of this build's own and of each ctest run's
# own (test-tmp/run-<pid of ctest>, cmake/TestTemporaryFolder.cmake): made empty before the first
# test and checked to be empty after the last (tests/CMakeLists.txt), so that a test that leaves a
# file behind fails, and none meets what other runs or users left in the system's folder, nor the
# files of another run beside it in the same build folder.
set(LANTRIX_TEST_TMPDIR ${PROJECT_BINARY_DIR}/test-tmp)
# What ctest reads with the tests: it names the run's folder in ctest's own environment.
set(LANTRIX_TEST_RUN_FOLDER_SCRIPT ${PROJECT_BINARY_DIR}/TestRunFolder.cmake)
file(CONFIGURE OUTPUT ${LANTRIX_TEST_RUN_FOLDER_SCRIPT} CONTENT
  "set(FOLDER \"${LANTRIX_TEST_TMPDIR}\")\nset(STEP name)\ninclude(\"${PROJECT_SOURCE_DIR}/cmake/TestTemporaryFolder.cmake\")\n")

# lantrix_test_temporary_folder(<test>...)
# The tests run with the run's folder, inside the fixture that prepares and checks it.
function(lantrix_test_temporary_folder)
  lantrix_test_run_folder()
  set_tests_properties(${ARGN} PROPERTIES FIXTURES_REQUIRED lantrix_temporary_folder)
endfunction()

# lantrix_test_run_folder()
# A ctest run of this folder's tests (also one started in this folder alone) names its folder.
function(lantrix_test_run_folder)
  get_property(scripts DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  if(NOT LANTRIX_TEST_RUN_FOLDER_SCRIPT IN_LIST scripts)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${LANTRIX_TEST_RUN_FOLDER_SCRIPT})
  endif()
endfunction()

# lantrix_sanitized_timeout(<variable>)
# A sanitizer slows code down several times (ThreadSanitizer most): a test's time limit grows
# with it, so a slow but correct test is not taken for a hung one.
function(lantrix_sanitized_timeout variable)
  if(LANTRIX_SANITIZE)
    math(EXPR longer "${${variable}} * 5")
    set(${variable} ${longer} PARENT_SCOPE)
  endif()
endfunction()

# lantrix_add_test(<name> SOURCES ... [LIBS ...])
# One GoogleTest binary, each TEST registered with CTest on its own. Every test binary switches
# the socket layer's loopback-only guard on for itself, also when run by hand.
function(lantrix_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  lantrix_sanitized_timeout(ARG_TIMEOUT)
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/platform/net/testing/LoopbackOnlyInTests.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    LANTRIX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    LANTRIX_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
  lantrix_test_run_folder()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "LANTRIX_TESTING=1" FIXTURES_REQUIRED lantrix_temporary_folder)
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
  set(timeout 300)
  lantrix_sanitized_timeout(timeout)
  set_tests_properties(fuzz_replay.${name} PROPERTIES TIMEOUT ${timeout})
  lantrix_test_temporary_folder(fuzz_replay.${name})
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

# lantrix_add_resources(<target> ICON <name-or-number> <file> [ICON ...])
# The target carries the files as resources (platform/win/Resources.h): a table under the symbol
# lantrix_resources, exported from executables and shared libraries alike, that LoadImageA and
# FindResourceA read. A name is a text ("MICO") or a number (1001). Kinds: ICON (an .ico file),
# CURSOR (a .cur file), BITMAP (a .bmp file), and DATA <type> for any file under a text type
# (DATA PNG 101 picture.png).
function(lantrix_add_resources target)
  set(arrays "")
  set(entries "")
  set(index 0)
  set(args ${ARGN})
  while(args)
    list(POP_FRONT args kind)
    set(typeName "nullptr")
    if(kind STREQUAL "ICON")
      set(type "platform::kIconResourceType")
    elseif(kind STREQUAL "CURSOR")
      set(type "platform::kCursorResourceType")
    elseif(kind STREQUAL "BITMAP")
      set(type "platform::kBitmapResourceType")
    elseif(kind STREQUAL "DATA")
      list(POP_FRONT args dataType)
      set(type "0")
      set(typeName "\"${dataType}\"")
    else()
      message(FATAL_ERROR "lantrix_add_resources(${target}): expected ICON, CURSOR, BITMAP or DATA <type>, got ${kind}")
    endif()
    list(POP_FRONT args name file)
    if(NOT file)
      message(FATAL_ERROR "lantrix_add_resources(${target}): ${kind} ${name} has no file")
    endif()
    get_filename_component(file "${file}" ABSOLUTE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
    file(READ "${file}" hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(APPEND arrays "const unsigned char kResource${index}[] = {${bytes}};\n")
    if(name MATCHES "^[0-9]+$")
      string(APPEND entries "    {${type}, ${name}, nullptr, kResource${index}, sizeof kResource${index}, ${typeName}},\n")
    else()
      string(APPEND entries "    {${type}, 0, \"${name}\", kResource${index}, sizeof kResource${index}, ${typeName}},\n")
    endif()
    math(EXPR index "${index} + 1")
  endwhile()
  set(source "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp")
  # Each module's table is a protected symbol, so a library's own references to its table bind
  # to that table and never to the program's table of the same name.
  file(CONFIGURE OUTPUT "${source}" @ONLY CONTENT
"// Generated by lantrix_add_resources: the resources that ${target} carries.
#include \"platform/win/Resources.h\"

namespace {
@arrays@
const platform::ResourceEntry kEntries[] = {
@entries@};
}  // namespace

extern \"C\" __attribute__((visibility(\"protected\"))) const platform::ResourceTable lantrix_resources = {
    sizeof kEntries / sizeof kEntries[0], kEntries};
")
  target_sources(${target} PRIVATE "${source}")
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_link_options(${target} PRIVATE "LINKER:--export-dynamic-symbol=lantrix_resources")
  endif()
endfunction()

# lantrix_add_form_designs(<target> <file.json> ...)
# The target carries the form designs (resources/forms/<Form>.json, platform/forms/FormDesign.h)
# as texts: for each file a constant lantrix::designs::<Form> (the file's base name) that the
# form registers before it loads, so a form finds its design wherever the program runs from.
function(lantrix_add_form_designs target)
  set(constants "")
  foreach(file ${ARGN})
    get_filename_component(file "${file}" ABSOLUTE)
    get_filename_component(name "${file}" NAME_WE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
    file(READ "${file}" json)
    string(APPEND constants "extern const char ${name}[] = R\"lantrix_design(${json})lantrix_design\";\n")
  endforeach()
  set(source "${CMAKE_CURRENT_BINARY_DIR}/${target}_form_designs.cpp")
  file(CONFIGURE OUTPUT "${source}" @ONLY CONTENT
"// Generated by lantrix_add_form_designs: the form designs that ${target} carries.
namespace lantrix::designs {
@constants@}  // namespace lantrix::designs
")
  target_sources(${target} PRIVATE "${source}")
endfunction()
