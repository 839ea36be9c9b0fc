# A short day's trading of bench/soak.sh, so that the soak keeps working: every
# receipt exported holds its own text, every job printed arrives exactly once,
# and descriptors and threads come back to their number.
include(${PROJECT_SOURCE_DIR}/bench/soak.cmake)
add_test(NAME faults.soak.receipts COMMAND bash ${PROJECT_SOURCE_DIR}/bench/soak.sh $<TARGET_FILE:virelo_soak> 300 0 50)
set_tests_properties(faults.soak.receipts PROPERTIES ENVIRONMENT "${VIRELO_TEST_ENV}" TIMEOUT 120)
if(VIRELO_HAVE_CUPS)
  add_test(NAME faults.soak.print COMMAND bash ${PROJECT_SOURCE_DIR}/bench/soak.sh $<TARGET_FILE:virelo_soak> 0 30 10)
  set_tests_properties(faults.soak.print PROPERTIES ENVIRONMENT "${VIRELO_TEST_ENV}" SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()
