# How every library and program of the workstation is built and installed:
# project-specific file names with a soname, only the public API exported,
# and an installed tree that finds its own libraries without LD_LIBRARY_PATH.
include(GNUInstallDirs)
include(GenerateExportHeader)
include(CMakePackageConfigHelpers)

# The generated export headers (<capa>/<capa>_export.h) live here in the build.
set(VOX9_INCLUDE_GENERADO ${PROJECT_BINARY_DIR}/include)
# Where each layer's CMake package files go; vox9Config.cmake includes them.
set(VOX9_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vox9)

# Programs find the libraries in ../lib from bin/, the libraries find each
# other beside themselves. The build tree keeps its own absolute paths.
file(RELATIVE_PATH _vox9_bin_a_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set(VOX9_RUNPATH_PROGRAMAS "$ORIGIN/${_vox9_bin_a_lib}")
set(VOX9_RUNPATH_BIBLIOTECAS "$ORIGIN")

# vox9_biblioteca(<target> <file name> <export macro base> <header folder>)
# A shared library of the project: lib<file name>.so.<major>, hidden
# visibility, and <folder>/<target>_export.h defining <base>_EXPORT for the
# declarations that form its public API.
function(vox9_biblioteca destino nombre base carpeta)
  set_target_properties(${destino} PROPERTIES
    OUTPUT_NAME ${nombre}
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    INSTALL_RPATH "${VOX9_RUNPATH_BIBLIOTECAS}")
  generate_export_header(${destino}
    BASE_NAME ${base}
    EXPORT_FILE_NAME ${VOX9_INCLUDE_GENERADO}/${carpeta}/${destino}_export.h)
  target_include_directories(${destino} PUBLIC
    $<BUILD_INTERFACE:${VOX9_INCLUDE_GENERADO}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
endfunction()

# vox9_programa(<target>): an installed program that finds the project's
# libraries from bin/.
function(vox9_programa destino)
  set_target_properties(${destino} PROPERTIES INSTALL_RPATH "${VOX9_RUNPATH_PROGRAMAS}")
endfunction()

# vox9_instala(<export set> TARGETS ... [HEADERS <folder>...])
# Installs the targets (programs to bin/, libraries to lib/), the public
# header folders and the generated export headers, and the export set as
# lib/cmake/vox9/<export set>.cmake under the vox9:: namespace.
function(vox9_instala conjunto)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "TARGETS;HEADERS;EXPORTS")
  install(TARGETS ${arg_TARGETS} EXPORT ${conjunto}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT desarrollo
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  foreach(carpeta IN LISTS arg_HEADERS)
    install(DIRECTORY ${carpeta} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT desarrollo)
  endforeach()
  foreach(cabecera IN LISTS arg_EXPORTS)
    get_filename_component(sub ${cabecera} DIRECTORY)
    install(FILES ${VOX9_INCLUDE_GENERADO}/${cabecera}
      DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${sub} COMPONENT desarrollo)
  endforeach()
  install(EXPORT ${conjunto} NAMESPACE vox9:: DESTINATION ${VOX9_CMAKE_DIR} COMPONENT desarrollo)
endfunction()

# vox9_objetos_de(<library> <object library>): the object library whose
# objects make up <library>; compiled as that library's own code (hidden
# visibility, the export macro defined as exporting), so that a test suite
# may link the objects themselves to reach the internals.
function(vox9_objetos_de biblioteca objetos)
  set_target_properties(${objetos} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_compile_definitions(${objetos} PRIVATE ${biblioteca}_EXPORTS)
endfunction()
