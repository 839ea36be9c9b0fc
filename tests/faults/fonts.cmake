# Faces fontconfig offers that the text engine and the PDF writer cannot use
# (Type 1 files, a colour emoji face of bitmaps only, a file damaged after it
# was indexed), and characters no face has. Each case sees only the font
# files it names, through a fontconfig configuration of its own.
foreach(case type1_family type1_only symbol_fallback notdef color_emoji broken_face)
  add_test(NAME faults.fonts.${case}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/fonts.sh $<TARGET_FILE:virelo_cli>
                   ${CMAKE_CURRENT_BINARY_DIR}/fonts-${case} ${case})
  set_tests_properties(faults.fonts.${case} PROPERTIES ENVIRONMENT "${VIRELO_TEST_ENV}" TIMEOUT 60)
endforeach()
