# The font cases of the Linux build (tests/faults/fonts.sh) through virelo.exe:
# GDI lists the case's fonts through wine, which reads them from fontconfig.
# Each case has a prefix made afresh: a prefix keeps every font it was shown.
# Not here: the Type 1 cases (GDI never offers such a face for bytes) and a
# face damaged under fontconfig's index.
foreach(case notdef color_emoji)
  set(fonts_prefix ${CMAKE_CURRENT_BINARY_DIR}/wine-fonts-${case})
  exports_cli(fonts_${case} ${fonts_prefix})
  add_test(NAME faults.wine.fonts.${case}
           COMMAND bash -c "\"$0\" --prefix \"$1\" --stop && rm -rf \"$1\" && bash \"$2\" \"$3\" \"$4\" \"$5\"; \
status=$?; \"$0\" --prefix \"$1\" --stop; exit $status"
                   ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh ${fonts_prefix} ${PROJECT_SOURCE_DIR}/tests/faults/fonts.sh
                   ${exports_cli_fonts_${case}} ${CMAKE_CURRENT_BINARY_DIR}/fonts-${case} ${case})
  set_tests_properties(faults.wine.fonts.${case} PROPERTIES ENVIRONMENT "${VIRELO_WINE_ENV}" TIMEOUT 180)
endforeach()
