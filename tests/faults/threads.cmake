# Two threads calling the library at once: the calls are taken one at a time
# at the boundary. Under ThreadSanitizer (VIRELO_TSAN) the same host is the
# race check; scripts/test.sh builds just the library and this host for it.
add_executable(virelo_faults_threads_host ${CMAKE_CURRENT_LIST_DIR}/threads_host.c)
set_target_properties(virelo_faults_threads_host PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_link_libraries(virelo_faults_threads_host PRIVATE virelo Threads::Threads)
set(threads_rounds 150)
if(VIRELO_TSAN OR VIRELO_SANITIZE)
  set(threads_rounds 40)
endif()
add_test(NAME faults.threads.two_flows
         COMMAND virelo_faults_threads_host ${PROJECT_SOURCE_DIR}/tests/c/ticket.rep ${CMAKE_CURRENT_BINARY_DIR}
                 ${threads_rounds})
set_tests_properties(faults.threads.two_flows PROPERTIES ENVIRONMENT "${VIRELO_TEST_ENV};TSAN_OPTIONS=halt_on_error=1"
                     TIMEOUT 120)

# A message sink left by longjmp: the later calls work and show their messages.
add_executable(virelo_faults_threads_longjmp_host ${CMAKE_CURRENT_LIST_DIR}/threads_longjmp_host.c)
set_target_properties(virelo_faults_threads_longjmp_host PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_link_libraries(virelo_faults_threads_longjmp_host PRIVATE virelo Threads::Threads)
add_test(NAME faults.threads.sink_longjmp
         COMMAND virelo_faults_threads_longjmp_host ${PROJECT_SOURCE_DIR}/tests/c/ticket.rep
                 ${CMAKE_CURRENT_BINARY_DIR}/longjmp.pdf)
# The longjmp skips the destructors of the strings the message was built in:
# that memory is the host's choice to lose, so no leak check here.
set_tests_properties(faults.threads.sink_longjmp PROPERTIES
                     ENVIRONMENT "${VIRELO_TEST_ENV};ASAN_OPTIONS=detect_leaks=0:abort_on_error=1" TIMEOUT 60)
