# What the Linux cross toolchain files share: Debian's cross compiler for
# TELMCKSUM_CROSS_TRIPLE (apt-get install g++-<triple>) and its libraries,
# and qemu-user (apt-get install qemu-user) to run what it builds, so that
# the tests run as they do in a native build.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${TELMCKSUM_CROSS_PROCESSOR})
set(CMAKE_C_COMPILER ${TELMCKSUM_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TELMCKSUM_CROSS_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${TELMCKSUM_CROSS_TRIPLE})

# Libraries and headers from the target's tree only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TELMCKSUM_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(TELMCKSUM_QEMU ${TELMCKSUM_CROSS_QEMU})
if(TELMCKSUM_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TELMCKSUM_QEMU} -L /usr/${TELMCKSUM_CROSS_TRIPLE})
endif()
