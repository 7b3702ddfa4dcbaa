# Cross-compiles for 32-bit x86 Linux, as its preset does (see CMakePresets.json).
set(TELMCKSUM_CROSS_TRIPLE i686-linux-gnu)
set(TELMCKSUM_CROSS_PROCESSOR i686)
set(TELMCKSUM_CROSS_QEMU qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
