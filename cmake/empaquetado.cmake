# The Debian package: `cpack -G DEB` in the build folder writes
# vox9-puesto_<version>_<arch>.deb with everything `cmake --install` puts
# under /usr (programs, libraries, headers, CMake and pkg-config files).
set(CPACK_PACKAGE_NAME vox9-puesto)
set(CPACK_PACKAGE_VENDOR "Vox 9")
set(CPACK_PACKAGE_CONTACT "Vox 9 <soporte@vox9.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Puesto de trabajo Vox 9: dervanto, dervanto-almacen, aConexion y rolvex")
set(CPACK_PACKAGE_DESCRIPTION
  "El lanzador dervanto mantiene al día el programa del puesto trayéndolo de la base de datos del cliente; dervanto-almacen guarda los ficheros en ese almacén; rolvex compone, muestra e imprime informes.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The build keeps its debugging information; the package does not.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# Shared-library dependencies are worked out by dpkg-shlibdeps from the
# binaries themselves; what the programs load at run time without linking it
# is declared by hand: Qt's platform plugins (the offscreen one included,
# for machines without a display), Qt's Spanish texts, the ODBC drivers of
# the server engines.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "odbc-mariadb, tdsodbc, unixodbc")
# Our own libraries are in the package: dpkg-shlibdeps finds them in the
# build tree instead of asking which package provides them, and the package
# declares them (shlibs) for anything built against it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
  ${PROJECT_BINARY_DIR}/plataforma ${PROJECT_BINARY_DIR}/ado ${PROJECT_BINARY_DIR}/controles ${PROJECT_BINARY_DIR}/comun
  ${PROJECT_BINARY_DIR}/conexion ${PROJECT_BINARY_DIR}/report)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_GENERATOR DEB)
include(CPack)
