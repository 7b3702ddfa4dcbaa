# Builds the tool as a WebAssembly module for a JavaScript host, as the `web`
# preset does (see CMakePresets.json): Debian's clang (14 or later) for
# wasm32, freestanding, linked by lld's wasm-ld (apt-get install clang lld
# nodejs). The backend is platform/wasm, the host web/npm; node runs the
# tests. Only the tool is built: the companion needs the C++ library.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET wasm32)
set(CMAKE_CXX_FLAGS_INIT -ffreestanding)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -fuse-ld=lld")
set(CMAKE_EXECUTABLE_SUFFIX_CXX .wasm)
# No C library to link a test program with; a module is no position-
# independent program, so the linker need not be asked.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_CXX_LINK_PIE_SUPPORTED OFF CACHE INTERNAL "")
set(CMAKE_CXX_LINK_NO_PIE_SUPPORTED OFF CACHE INTERNAL "")

set(TELMCKSUM_BACKEND wasm)
set(TELMCKSUM_DOS OFF CACHE STRING "Build the DOS program TELMCKSM.COM: AUTO, ON or OFF")
set(TELMCKSUM_COMPANION OFF CACHE BOOL "Build the companion telmcksum-explain")
# The module runs wherever the first WebAssembly does; the vector form is a
# second module (see web/CMakeLists.txt).
set(TELMCKSUM_HOST_SIMD OFF CACHE BOOL "Use the host's vector instructions for the row work")
