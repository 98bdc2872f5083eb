# The folder a test ran in is gone afterwards, with what the test left in it.
execute_process(COMMAND ${RUNNER} sh -c "touch \"$TMPDIR/left.lst\"; echo \"$TMPDIR\""
                OUTPUT_VARIABLE folder RESULT_VARIABLE result OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT result EQUAL 0 OR folder STREQUAL "")
  message(FATAL_ERROR "the runner failed: ${result}")
endif()
if(EXISTS "${folder}")
  message(FATAL_ERROR "${folder} is still there")
endif()
