# Records lost in silence: records the feed cannot print where they stand are
# named in a message, and text clipped away at a band's edge is not in the PDF.
foreach(case order first normal)
  foreach(format pdf png)
    add_test(NAME faults.records.unprinted_${case}_${format}
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/records_unprinted.sh $<TARGET_FILE:virelo_cli> ${case} ${format})
  endforeach()
endforeach()
add_test(NAME faults.records.clipped_text COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/records_clipped.sh $<TARGET_FILE:virelo_cli>)
