# Cross-compiles for 64-bit ARM Linux, as its preset does (see CMakePresets.json).
set(TELMCKSUM_CROSS_TRIPLE aarch64-linux-gnu)
set(TELMCKSUM_CROSS_PROCESSOR aarch64)
set(TELMCKSUM_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
