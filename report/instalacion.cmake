# Installs librolvex: the library, its headers, a CMake package
# (find_package(rolvex) gives vox9::rolvex, with the platform layer it
# needs) and a pkg-config file, so that an application builds against an
# installed copy. The example program goes to bin/ (report/ejemplo).
vox9_instala(rolvexTargets
  TARGETS rolvex
  HEADERS ${CMAKE_CURRENT_SOURCE_DIR}/include/rolvex
  EXPORTS rolvex/rolvex_export.h)
# rolvexTargets.cmake goes beside the project's other packages; rolvex's
# own package files find it there.
set(ROLVEX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/rolvex)
configure_package_config_file(rolvexConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/rolvexConfig.cmake
  INSTALL_DESTINATION ${ROLVEX_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/rolvexConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/rolvexConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/rolvexConfigVersion.cmake
  DESTINATION ${ROLVEX_CMAKE_DIR} COMPONENT desarrollo)
# The prefix as seen from the .pc file, whatever depth the library folder
# has (lib/ or Debian's lib/<triplet>/).
file(RELATIVE_PATH ROLVEX_PC_A_PREFIJO ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" ROLVEX_PC_A_PREFIJO "${ROLVEX_PC_A_PREFIJO}")
configure_file(rolvex.pc.in ${CMAKE_CURRENT_BINARY_DIR}/rolvex.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/rolvex.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT desarrollo)
