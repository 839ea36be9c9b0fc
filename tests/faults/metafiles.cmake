# Metafiles drawn many times: one picture of a million points in every record
# of a page, to PDF and PNG, inside a memory limit that one copy per use
# would pass many times over.
foreach(output pdf png)
  add_test(NAME faults.metafiles.uses_${output}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/metafiles_uses.sh $<TARGET_FILE:virelo_cli>
                   ${CMAKE_CURRENT_BINARY_DIR}/metafiles-uses-${output} ${output})
  set_tests_properties(faults.metafiles.uses_${output} PROPERTIES ENVIRONMENT "${VIRELO_TEST_ENV}" TIMEOUT 120)
endforeach()
# The same sharing on a roll written in a larger unit than the point.
add_test(NAME faults.metafiles.roll_pdf
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/metafiles_roll.sh $<TARGET_FILE:virelo_cli>
                 ${CMAKE_CURRENT_BINARY_DIR}/metafiles-roll)
set_tests_properties(faults.metafiles.roll_pdf PROPERTIES ENVIRONMENT "${VIRELO_TEST_ENV}" TIMEOUT 120)
