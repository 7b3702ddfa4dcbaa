# Cross-compiles the host programs to WebAssembly for WASI (wasm32-wasi)
# with clang and lld, over Debian's wasi-libc and libc++ for wasm32:
#   cmake -S . -B build-web-companion -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/wasm32-wasi.cmake -DTELMCKSUM_DOS=OFF \
#         -DTELMCKSUM_TESTS=OFF -DTELMCKSUM_HOST_SIMD=OFF
#   cmake --build build-web-companion --target telmcksum-explain
# gives telmcksum-explain.wasm, which any WASI runtime runs with the folders
# it is granted.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(TELMCKSUM_BACKEND wasi)

set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
# Debian puts wasi-libc and libc++ under /usr (include/wasm32-wasi,
# lib/wasm32-wasi); other systems under /usr/share/wasi-sysroot or
# /opt/wasi-sdk.
if(NOT DEFINED TELMCKSUM_WASI_SYSROOT)
  foreach(candidate /usr /usr/share/wasi-sysroot /opt/wasi-sdk/share/wasi-sysroot)
    if(EXISTS ${candidate}/lib/wasm32-wasi/libc.a)
      set(TELMCKSUM_WASI_SYSROOT ${candidate})
      break()
    endif()
  endforeach()
endif()
set(CMAKE_SYSROOT ${TELMCKSUM_WASI_SYSROOT})
# Include and library searches stay in the sysroot, not the build host.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# The WASI libc++ has no file system library: the companion's part of it
# comes from the backend, found before libc++'s own header. wasm32 has no
# exception handling here: a throw aborts, and a catch is never reached,
# which the companion's one catch (for a name that does not convert, on
# Windows) allows.
set(CMAKE_CXX_FLAGS_INIT "-I${CMAKE_CURRENT_LIST_DIR}/../platform/wasi/include")
set(CMAKE_EXECUTABLE_SUFFIX_CXX .wasm)
# Room for the map stream's 256 KiB read block and the reports. Without
# the debug sections that Debian's libc++ brings, which were two thirds of
# the module (1,021,431 bytes, 354,484 without them).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-z,stack-size=1048576 -Wl,--strip-debug")
# wasm-ld makes no position-independent program (the clang driver only
# warns of -pie), so the hardening leaves that out; the stack canaries stay,
# with the guard from the backend.
set(CMAKE_CXX_LINK_PIE_SUPPORTED NO CACHE INTERNAL "PIE (CXX)")
