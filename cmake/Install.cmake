# `cmake --install` puts the two deliverables where their hosts look without being told, and
# nothing else: no libraries, headers, tools or tests.
#
# "lib" is meant literally, not CMAKE_INSTALL_LIBDIR: Pd and Linux VST hosts search <prefix>/lib/...,
# never a multiarch folder such as lib/x86_64-linux-gnu. Relative folders are taken below the
# prefix, so `cmake --install <build dir> --prefix P` moves them along; absolute ones stay put.
include(GNUInstallDirs)

# Debian's Pd searches /usr/local/lib/pd-externals and /usr/lib/pd/extra, but no
# /usr/lib/pd-externals.
if(CMAKE_INSTALL_PREFIX MATCHES "^/usr/?$")
  set(_harlox_default "lib/pd/extra/ORVIK_harlox")
else()
  set(_harlox_default "lib/pd-externals/ORVIK_harlox")
endif()
set(_plinrak_default "lib/lxvst")

# A folder nobody chose follows the prefix when it changes between configures; a chosen one stays.
foreach(which HARLOX PLINRAK)
  string(TOLOWER ${which} lower)
  if(NOT DEFINED ${which}_INSTALL_DIR OR "${${which}_INSTALL_DIR}" STREQUAL "${_${which}_INSTALL_DIR_DEFAULT}")
    set(${which}_INSTALL_DIR "${_${lower}_default}" CACHE STRING "" FORCE)
  endif()
  set(_${which}_INSTALL_DIR_DEFAULT "${_${lower}_default}" CACHE INTERNAL "")
endforeach()
set_property(CACHE HARLOX_INSTALL_DIR PLINRAK_INSTALL_DIR PROPERTY TYPE STRING)
set_property(CACHE HARLOX_INSTALL_DIR PROPERTY HELPSTRING
             "Folder for ORVIK_harlox.pd_linux and its help patch (relative: below the install prefix)")
set_property(CACHE PLINRAK_INSTALL_DIR PROPERTY HELPSTRING
             "Folder for +plinrak.so (relative: below the install prefix)")

install(TARGETS ORVIK_harlox LIBRARY DESTINATION ${HARLOX_INSTALL_DIR} COMPONENT harlox)
install(FILES ${CMAKE_SOURCE_DIR}/external/ORVIK_harlox-help.pd DESTINATION ${HARLOX_INSTALL_DIR}
        COMPONENT harlox)
install(TARGETS +plinrak LIBRARY DESTINATION ${PLINRAK_INSTALL_DIR} COMPONENT plinrak)
