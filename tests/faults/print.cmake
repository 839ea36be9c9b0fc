# The print server stopped, then started again; hung (SIGSTOP) under a short
# deadline, before a print or in the middle of a job's document, then resumed.
# The same host process must print again each time.
if(VIRELO_HAVE_CUPS)
  add_executable(virelo_faults_print_host ${CMAKE_CURRENT_LIST_DIR}/print_host.c)
  target_link_libraries(virelo_faults_print_host PRIVATE virelo)
  set_target_properties(virelo_faults_print_host PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON)
  foreach(scenario down hung midjob)
    add_test(NAME faults.print.${scenario}
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/print.sh $<TARGET_FILE:virelo_faults_print_host>
                     ${PROJECT_SOURCE_DIR}/tests/print/listado.rep ${scenario})
    set_tests_properties(faults.print.${scenario} PROPERTIES ENVIRONMENT "${VIRELO_TEST_ENV}" SKIP_RETURN_CODE 77
                                                             TIMEOUT 120)
  endforeach()
endif()
