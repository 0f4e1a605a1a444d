include(GoogleTest)

# Every concurrency test executable, so the ThreadSanitizer build can build just those.
add_custom_target(concurrency_tests)

option(PLOVEX_TEST_PCH "Precompile the GoogleTest header once and reuse it in every test" ON)

# Parsing gtest.h is a good part of compiling a small test: do it once per build directory.
# Every test shares the compile flags of this target (the top-level options), so its header fits.
function(plovex_gtest_pch_target)
  if(TARGET plovex_gtest_pch)
    return()
  endif()
  # An executable like the tests themselves, so its header is built with the same -fPIE.
  add_executable(plovex_gtest_pch ${CMAKE_SOURCE_DIR}/tests/support/GTestPch.cpp)
  target_link_libraries(plovex_gtest_pch PRIVATE GTest::gtest GTest::gtest_main Threads::Threads)
  target_precompile_headers(plovex_gtest_pch PRIVATE <gtest/gtest.h>)
endfunction()

# The two ways a list under tests/ registers its tests; either way each test source is its own
# program, named after its path under tests/ (tests/plugin/gui/Editor_test.cpp is
# plugin_gui_Editor_test).

# One test program: plovex_add_gtest(<name> <source> [LIBS ...])
# Under PLOVEX_TSAN only *_concurrency_test.cpp sources are built and registered; the others
# still exist as targets (so callers can add definitions and dependencies) but stay out of "all".
function(plovex_add_gtest name source)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  set(concurrency FALSE)
  if(source MATCHES "_concurrency_test\\.cpp$")
    set(concurrency TRUE)
  endif()
  if(PLOVEX_TSAN AND NOT concurrency)
    add_executable(${name} EXCLUDE_FROM_ALL ${source})
  else()
    add_executable(${name} ${source})
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  if(PLOVEX_TEST_PCH)
    plovex_gtest_pch_target()
    target_precompile_headers(${name} REUSE_FROM plovex_gtest_pch)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  if(concurrency)
    add_dependencies(concurrency_tests ${name})
  endif()
  if(PLOVEX_TSAN AND NOT concurrency)
    return()
  endif()
  if(PLOVEX_TSAN)
    set(env "TSAN_OPTIONS=halt_on_error=1")
  else()
    set(env "ASAN_OPTIONS=detect_leaks=1")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "${env}")
endfunction()

# Every <dir>/**/*_test.cpp, for a folder whose tests all link the same libraries:
# plovex_add_gtests_in(<dir> [LIBS ...])
function(plovex_add_gtests_in dir)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  foreach(src ${srcs})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${src})
    string(REGEX REPLACE "\\.cpp$" "" rel ${rel})
    string(REPLACE "/" "_" name ${rel})
    plovex_add_gtest(${name} ${src} LIBS ${T_LIBS})
  endforeach()
endfunction()
