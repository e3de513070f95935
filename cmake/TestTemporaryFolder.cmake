# cmake -DFOLDER=<folder> -DSTEP=prepare|check -P TestTemporaryFolder.cmake
# The temporary folder the tests run with: made empty before the first test (prepare), and found
# empty again after the last (check), or the names left in it are told and the check fails.
if(STEP STREQUAL "prepare")
  file(REMOVE_RECURSE "${FOLDER}")
  file(MAKE_DIRECTORY "${FOLDER}")
elseif(STEP STREQUAL "check")
  file(GLOB left LIST_DIRECTORIES true RELATIVE "${FOLDER}" "${FOLDER}/*" "${FOLDER}/.*")
  if(left)
    list(REMOVE_DUPLICATES left)
    list(JOIN left "\n  " names)
    message(FATAL_ERROR "The tests left behind in ${FOLDER}:\n  ${names}")
  endif()
else()
  message(FATAL_ERROR "STEP is prepare or check")
endif()
