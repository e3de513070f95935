# Compiler warnings, sanitizers and the thread-local model for every target of the project.

add_compile_options(-Wall -Wextra)
if(LANTRIX_WERROR)
  add_compile_options(-Werror)
endif()

# Every shared library of the package must load into a host after start-up (dlopen, a scripting
# language's foreign-function loader), so none asks for static thread-local storage (the
# initial-exec model): the loader keeps only a small reserve of it for late loads. TLS
# descriptors reach the thread-locals of a library loaded at start-up almost as fast, which the
# message loop's per-message state needs, and still serve one loaded late; compilers without
# them (clang 14 among them) use the general-dynamic model.
include(CheckCXXCompilerFlag)
include(CheckCCompilerFlag)
check_cxx_compiler_flag(-mtls-dialect=gnu2 LANTRIX_CXX_HAS_TLS_DESCRIPTORS)
check_c_compiler_flag(-mtls-dialect=gnu2 LANTRIX_C_HAS_TLS_DESCRIPTORS)
if(LANTRIX_CXX_HAS_TLS_DESCRIPTORS)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-mtls-dialect=gnu2>)
endif()
if(LANTRIX_C_HAS_TLS_DESCRIPTORS)
  add_compile_options($<$<COMPILE_LANGUAGE:C>:-mtls-dialect=gnu2>)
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
