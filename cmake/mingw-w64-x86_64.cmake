# Cross-compiles for 64-bit Windows with mingw-w64 (Debian: apt-get install
# g++-mingw-w64-x86-64-posix), as the `windows` preset does. Programs are run
# with Wine where it is installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TELMCKSUM_MINGW_TARGET x86_64-w64-mingw32)
# The posix thread model: the win32 one has no std::thread, which the
# companion's language server reads its input in. Its libwinpthread is
# linked statically with the rest (platform/windows), so no DLL comes with it.
set(CMAKE_C_COMPILER ${TELMCKSUM_MINGW_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TELMCKSUM_MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${TELMCKSUM_MINGW_TARGET}-windres)

# Libraries and headers from the target's tree only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TELMCKSUM_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(TELMCKSUM_WINE wine)
if(TELMCKSUM_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TELMCKSUM_WINE})
endif()
