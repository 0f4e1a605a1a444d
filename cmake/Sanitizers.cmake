# The sanitizer builds: ASan + UBSan (the whole suite), ThreadSanitizer (the concurrency tests) and
# the fuzz build. Their runtimes come with executables only, so a module built under one of them
# leaves the runtime's symbols to the program that loads it.
if(PLOVEX_SANITIZE AND PLOVEX_TSAN)
  message(FATAL_ERROR "PLOVEX_SANITIZE and PLOVEX_TSAN cannot be combined")
endif()
if(PLOVEX_FUZZ AND (PLOVEX_SANITIZE OR PLOVEX_TSAN))
  message(FATAL_ERROR "PLOVEX_FUZZ brings its own sanitizers")
endif()
set(PLOVEX_SANITIZED OFF)
if(PLOVEX_SANITIZE OR PLOVEX_TSAN OR PLOVEX_FUZZ)
  set(PLOVEX_SANITIZED ON)
endif()

if(PLOVEX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(PLOVEX_TSAN)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "PLOVEX_TSAN needs clang")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(PLOVEX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "PLOVEX_FUZZ needs clang")
  endif()
  # Coverage and ASan + UBSan for everything, so a fault inside the libraries is caught where it
  # happens; the fuzz targets themselves link the fuzzer driver.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
