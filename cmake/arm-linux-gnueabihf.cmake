# Cross-compiles for 32-bit ARM (ARMv7, hard float) Linux, as its preset does (see CMakePresets.json).
set(TELMCKSUM_CROSS_TRIPLE arm-linux-gnueabihf)
set(TELMCKSUM_CROSS_PROCESSOR armv7l)
set(TELMCKSUM_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
