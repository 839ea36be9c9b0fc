# The soak driver of bench/soak.sh. The test suite runs it briefly too, also
# where the benchmarks are not built, so both include this file.
include_guard(GLOBAL)
add_executable(virelo_soak ${CMAKE_CURRENT_LIST_DIR}/soak.cpp)
target_link_libraries(virelo_soak PRIVATE virelo)
set_target_properties(virelo_soak PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
