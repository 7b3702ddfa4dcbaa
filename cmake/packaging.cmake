include_guard(GLOBAL)

# cpack in a build folder: a .tar.gz and a .deb on Linux, a .zip for Windows.
set(CPACK_PACKAGE_NAME telmcksum)
set(CPACK_PACKAGE_VENDOR "the telmcksum authors")
set(CPACK_PACKAGE_CONTACT "telmcksum authors <telmcksum@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "checksum of a hex-grid game map, as the MS-DOS tool gave it")
# Debian shows each line as it is, on terminals 80 columns wide.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "telmcksum computes the checksum of MAIN.MAP in the current folder exactly\n"
       "as the old MS-DOS checksum tool did: the same banner, messages, checksum\n"
       "and return code. The package also holds telmcksum-explain, which tells\n"
       "where a map fails and why")
if(TELMCKSUM_DOS_ENABLED)
  string(APPEND CPACK_PACKAGE_DESCRIPTION ", and TELMCKSM.COM, the same tool as a DOS\nprogram.")
else()
  string(APPEND CPACK_PACKAGE_DESCRIPTION ".")
endif()
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  include(CPack)
  return()
endif()

set(CPACK_GENERATOR TGZ DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

# Debian's name for the CPU that the programs are for: what the compiler
# targets (cmake/target_cpu.cmake), else what a toolchain file names; never
# the machine that runs cpack, which a cross build is not for.
function(telmcksum_debian_architecture out)
  set(cpu ${TELMCKSUM_TARGET_CPU})
  set(triple ${CMAKE_CXX_COMPILER_TARGET})
  if(NOT triple)
    set(triple ${CMAKE_LIBRARY_ARCHITECTURE})
  endif()
  if(NOT cpu OR cpu STREQUAL "other")
    string(REGEX REPLACE "-.*" "" cpu "${triple}")
  endif()
  if(NOT cpu)
    set(cpu ${CMAKE_SYSTEM_PROCESSOR})
  endif()
  string(TOLOWER "${cpu}" cpu)
  set(architecture)
  if(cpu MATCHES "^(x86_64|amd64|x64)$")
    set(architecture amd64)
  elseif(cpu MATCHES "^(aarch64|arm64)$")
    set(architecture arm64)
  elseif(cpu MATCHES "^arm")
    # 32-bit ARM: Debian's armhf passes floats in VFP registers, armel not.
    if(triple MATCHES "eabi$" OR cpu STREQUAL "armel")
      set(architecture armel)
    else()
      set(architecture armhf)
    endif()
  elseif(cpu MATCHES "^(x86|i[3-6]86)$")
    set(architecture i386)
  elseif(cpu STREQUAL "s390x")
    set(architecture s390x)
  endif()
  set(${out} ${architecture} PARENT_SCOPE)
endfunction()
telmcksum_debian_architecture(TELMCKSUM_DEBIAN_ARCHITECTURE)
if(TELMCKSUM_DEBIAN_ARCHITECTURE)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TELMCKSUM_DEBIAN_ARCHITECTURE})
endif()

# A .deb needs gzip for its documents, and an architecture that Debian
# knows: a native build on another CPU takes what dpkg says.
find_program(TELMCKSUM_GZIP gzip)
set(no_deb)
if(NOT TELMCKSUM_GZIP)
  set(no_deb "gzip not found")
elseif(NOT TELMCKSUM_DEBIAN_ARCHITECTURE AND CMAKE_CROSSCOMPILING)
  set(no_deb "no Debian architecture for the CPU ${CMAKE_SYSTEM_PROCESSOR}")
endif()
if(no_deb)
  message(STATUS "Debian package: off, ${no_deb}")
  set(CPACK_GENERATOR TGZ)
  include(CPack)
  return()
endif()

# The tool needs nothing but the C library, telmcksum-explain the C++
# library too. dpkg-shlibdeps finds the versions where dpkg-dev is
# installed, but only for the host's CPU: it knows no cross C library as the
# target's own package.
find_program(TELMCKSUM_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TELMCKSUM_DPKG_SHLIBDEPS AND NOT CMAKE_CROSSCOMPILING)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()

# What Debian asks of a package's documents, in the component deb, which
# only the .deb holds: the man pages compressed, the licence as a
# machine-readable copyright file, a changelog (changelog.gz, as for a
# package made from its own sources). gzip -n leaves out the name and time,
# so that the same sources make the same bytes.
set(TELMCKSUM_DEB_PREFIX /usr)
set(deb_folder ${PROJECT_BINARY_DIR}/deb)
telmcksum_man_pages(${TELMCKSUM_DEB_PREFIX} ${deb_folder}/man deb_pages)
file(COPY_FILE ${PROJECT_SOURCE_DIR}/packaging/changelog ${deb_folder}/changelog ONLY_IF_DIFFERENT)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS packaging/changelog LICENSE)
set(deb_compressed)
foreach(document ${deb_pages} ${deb_folder}/changelog)
  add_custom_command(OUTPUT ${document}.gz
    COMMAND ${TELMCKSUM_GZIP} -9nkf ${document}
    DEPENDS ${document}
    VERBATIM)
  list(APPEND deb_compressed ${document}.gz)
endforeach()
add_custom_target(deb_documents ALL DEPENDS ${deb_compressed})

# The copyright file from LICENSE: its holder, and its text after the
# copyright line as the field's lines (one space in, "." for a blank line).
# LICENSE names no year, which Debian's copyright line wants: the years of
# publication are those of the changelog's entries.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
if(NOT licence MATCHES "^MIT License\n\nCopyright \\(c\\) ([^\n]+)\n\n(.+[^\n])\n*$")
  message(FATAL_ERROR "LICENSE is no longer the MIT licence under one copyright line: "
                      "make packaging/copyright.in and cmake/packaging.cmake agree with it")
endif()
set(holder ${CMAKE_MATCH_1})
set(text "${CMAKE_MATCH_2}")
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog signatures REGEX "^ -- ")
list(TRANSFORM signatures REPLACE "^.* ([0-9][0-9][0-9][0-9]) [0-9:]+ [-+][0-9]+$" "\\1")
list(SORT signatures COMPARE NATURAL)
list(REMOVE_DUPLICATES signatures)
list(GET signatures 0 first)
list(GET signatures -1 last)
if(NOT "${first}${last}" MATCHES "^[0-9]+$")
  message(FATAL_ERROR "packaging/changelog: an entry's signature line without a date")
endif()
if(first STREQUAL last)
  set(TELMCKSUM_COPYRIGHT "${first} ${holder}")
else()
  set(TELMCKSUM_COPYRIGHT "${first}-${last} ${holder}")
endif()
string(REPLACE "\n\n" "\n.\n" TELMCKSUM_LICENSE_TEXT " ${text}")
string(REPLACE "\n" "\n " TELMCKSUM_LICENSE_TEXT "${TELMCKSUM_LICENSE_TEXT}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${deb_folder}/copyright @ONLY)

install(FILES ${deb_folder}/copyright ${deb_folder}/changelog.gz DESTINATION ${TELMCKSUM_DOC_DESTINATION}
        COMPONENT deb EXCLUDE_FROM_ALL)
list(TRANSFORM deb_pages APPEND .gz)
install(FILES ${deb_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT deb EXCLUDE_FROM_ALL)
# lintian takes the page's index.html for documentation; the override says
# why it stays where it is, and only where the page is in the package.
if(TELMCKSUM_PAGE_ENABLED)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides DESTINATION
          ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME telmcksum COMPONENT deb EXCLUDE_FROM_ALL)
endif()

# cpack reads this before each generator: the .deb is made of the components
# telmcksum and deb, in one package, under the prefix its man pages name.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackPerGenerator.cmake)
file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} CONTENT [[
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENTS_ALL telmcksum deb)
  set(CPACK_PACKAGING_INSTALL_PREFIX @TELMCKSUM_DEB_PREFIX@)
endif()
]] @ONLY)
include(CPack)
