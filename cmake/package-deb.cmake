# The Debian package: `cpack -G DEB` in the build tree writes
# virelo_<version>_<arch>.deb, with the library, its modules, the headers,
# virelo.pc, the command-line program and the documents under /usr. The
# dependencies are read from the binaries by dpkg-shlibdeps.
set(VIRELO_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/virelo)
# The same layout as the sources', so that the documents' links still lead somewhere.
install(FILES README.md DESTINATION ${VIRELO_DOCDIR})
file(GLOB VIRELO_DOC_IMAGES ${PROJECT_SOURCE_DIR}/docs/*-page1.png)
install(FILES docs/language.md docs/cookbook.md ${VIRELO_DOC_IMAGES} DESTINATION ${VIRELO_DOCDIR}/docs)
file(GLOB VIRELO_EXAMPLES ${PROJECT_SOURCE_DIR}/examples/*.rep ${PROJECT_SOURCE_DIR}/examples/*.tsv)
install(FILES ${VIRELO_EXAMPLES} DESTINATION ${VIRELO_DOCDIR}/examples)

set(VIRELO_DEB_MAINTAINER "Virelo maintainers <virelo@localhost>" CACHE STRING "The Debian package's Maintainer field")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME virelo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "Prints, previews and exports (PDF, PNG) reports laid out from definition files; opens cash drawers. With its headers, pkg-config file and the virelo command.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VIRELO_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A shlibs file and the ldconfig trigger, as a Debian library package has.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
include(CPack)
