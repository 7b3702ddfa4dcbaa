include_guard(GLOBAL)

# cpack in a build folder: a .tar.gz and a .deb on Linux, a .zip for Windows.
set(CPACK_PACKAGE_NAME telmcksum)
set(CPACK_PACKAGE_VENDOR "the telmcksum authors")
set(CPACK_PACKAGE_CONTACT "the telmcksum authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "checksum of a hex-grid game map, as the MS-DOS tool gave it")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "telmcksum computes the checksum of MAIN.MAP in the current folder exactly as the old\n"
       "MS-DOS checksum tool did: the same banner, messages, checksum and return code. The\n"
       "package also holds telmcksum-explain, which tells where a map fails and why, and\n"
       "TELMCKSM.COM, the same tool as a DOS program.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The tool needs nothing but the C library, telmcksum-explain the C++
  # library too; dpkg-shlibdeps finds the versions where dpkg-dev is
  # installed.
  find_program(TELMCKSUM_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(TELMCKSUM_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
  endif()
endif()
include(CPack)
