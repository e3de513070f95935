# The temporary folder each ctest run gives its tests: <base>/run-<pid of ctest>, a folder of the
# run's own, so that runs side by side in one build folder never meet each other's files.
#
# STEP=name: read by ctest itself with the tests (TEST_INCLUDE_FILES, see LantrixTargets.cmake):
#   makes the run's folder and sets TMPDIR to it in ctest's environment, which every test
#   inherits.
# cmake -DFOLDER=<base> -DSTEP=prepare|check -P TestTemporaryFolder.cmake, as tests of the run:
#   prepare, before the first test: the run's folder is made empty, and what runs that have ended
#     left behind (their ctest is gone) is removed; live runs' folders are left alone.
#   check, after the last test: the run's folder must be empty, or the names left in it are told,
#     the check fails and the folder stays for a look (a later run removes it). An empty folder
#     is removed.
if(NOT FOLDER)
  message(FATAL_ERROR "FOLDER is the tests' temporary folder")
endif()

if(STEP STREQUAL "name")
  # ctest reads this file itself: /proc/self is ctest.
  file(READ /proc/self/stat stat)
  string(REGEX MATCH "^[0-9]+" ctest "${stat}")
  set(ENV{TMPDIR} "${FOLDER}/run-${ctest}")
  file(MAKE_DIRECTORY "$ENV{TMPDIR}")
  return()
endif()

set(run "$ENV{TMPDIR}")
get_filename_component(parent "${run}" DIRECTORY)
get_filename_component(name "${run}" NAME)
if(NOT parent STREQUAL FOLDER OR NOT name MATCHES "^run-[0-9]+$")
  message(FATAL_ERROR "TMPDIR (${run}) is no run folder of ${FOLDER}: run the tests with ctest")
endif()

if(STEP STREQUAL "prepare")
  file(REMOVE_RECURSE "${run}")
  file(MAKE_DIRECTORY "${run}")
  file(GLOB entries LIST_DIRECTORIES true RELATIVE "${FOLDER}" "${FOLDER}/*" "${FOLDER}/.*")
  foreach(entry IN LISTS entries)
    if(entry MATCHES "^run-([0-9]+)$")
      if(EXISTS "/proc/${CMAKE_MATCH_1}")
        continue()  # this run's, or a live one's
      endif()
    elseif(entry MATCHES "^\\.\\.?$")
      continue()
    endif()
    file(REMOVE_RECURSE "${FOLDER}/${entry}")
  endforeach()
elseif(STEP STREQUAL "check")
  file(GLOB left LIST_DIRECTORIES true RELATIVE "${run}" "${run}/*" "${run}/.*")
  if(left)
    list(REMOVE_DUPLICATES left)
    list(JOIN left "\n  " names)
    message(FATAL_ERROR "The tests left behind in ${run}:\n  ${names}")
  endif()
  file(REMOVE_RECURSE "${run}")
else()
  message(FATAL_ERROR "STEP is name, prepare or check")
endif()
