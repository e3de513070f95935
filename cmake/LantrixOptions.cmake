# Compiler warnings and sanitizers for every target of the project.

add_compile_options(-Wall -Wextra)
if(LANTRIX_WERROR)
  add_compile_options(-Werror)
endif()

if(LANTRIX_SANITIZE)
  add_compile_options(-fsanitize=${LANTRIX_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${LANTRIX_SANITIZE})
endif()

if(LANTRIX_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "LANTRIX_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
endif()

# Fuzz builds instrument all code for coverage, so the fuzzers see inside the libraries they call.
if(LANTRIX_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
