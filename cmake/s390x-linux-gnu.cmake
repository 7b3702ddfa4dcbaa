# Cross-compiles for IBM Z Linux (big-endian), as its preset does (see CMakePresets.json).
set(TELMCKSUM_CROSS_TRIPLE s390x-linux-gnu)
set(TELMCKSUM_CROSS_PROCESSOR s390x)
set(TELMCKSUM_CROSS_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
