# Hostile files: inputs made by hand to break the readers (a CSV with lone CR
# line ends, a row too wide to hold, data past the memory limit).
add_test(NAME faults.hostile.csv
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/hostile_csv.sh $<TARGET_FILE:virelo_cli>
                 ${CMAKE_CURRENT_BINARY_DIR}/hostile-csv)
set_tests_properties(faults.hostile.csv PROPERTIES ENVIRONMENT "${VIRELO_TEST_ENV}" TIMEOUT 60)
