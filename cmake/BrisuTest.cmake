find_package(GTest REQUIRED)

# Every test runs in a temporary folder of its own, removed afterwards.
set(BRISU_TEST_RUNNER sh ${CMAKE_CURRENT_LIST_DIR}/run_in_own_folder.sh)

# brisu_test(NAME source... LIBS lib...): one GoogleTest executable registered in ctest.
function(brisu_test name)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # Test tables leave trailing fields of their case records at their defaults.
  target_compile_options(${name} PRIVATE -Wno-missing-field-initializers)
  add_test(NAME ${name} COMMAND ${BRISU_TEST_RUNNER} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "BRISU_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
  if(BRISU_SANITIZE)
    # With glibc 2.36 the sanitizers' tracking of the thread storage of libraries loaded at
    # run time (the decoder plug-ins and libjpeg under them) crashes the leak check at exit;
    # the leak check runs without that tracking.
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "ASAN_OPTIONS=intercept_tls_get_addr=0")
  endif()
endfunction()

# brisu_qt_test(NAME source... LIBS lib...): one Qt Test executable registered in ctest,
# run on the offscreen platform.
function(brisu_qt_test name)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Test)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_test(NAME ${name} COMMAND ${BRISU_TEST_RUNNER} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT
                       "QT_QPA_PLATFORM=offscreen;BRISU_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
endfunction()
