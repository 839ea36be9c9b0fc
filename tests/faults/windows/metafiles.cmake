# A metafile drawn in every record of a roll written in a larger unit than
# the point, through virelo.exe: one shared form, drawn a row apart.
exports_cli(metafiles ${VIRELO_WINEPREFIX})
add_test(NAME faults.wine.metafiles.roll_pdf
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/faults/metafiles_roll.sh ${exports_cli_metafiles}
                 ${CMAKE_CURRENT_BINARY_DIR}/metafiles-roll)
set_tests_properties(faults.wine.metafiles.roll_pdf PROPERTIES
                     ENVIRONMENT "${VIRELO_WINE_ENV}" FIXTURES_REQUIRED wine TIMEOUT 120)
