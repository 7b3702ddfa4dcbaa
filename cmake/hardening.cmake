include_guard(GLOBAL)

# The hardening flags that Debian builds its own packages with, for the host
# programs: checked C library calls, stack canaries, a read-only GOT once
# loaded, and a position-independent program for address randomisation.
# The DOS program has its own flags (cmake/dos.cmake); the Windows build
# keeps the toolchain's defaults, since these are ELF linker options.
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  return()
endif()

include(CheckCXXCompilerFlag)
include(CheckPIESupported)
check_pie_supported(OUTPUT_VARIABLE pie_output LANGUAGES CXX)
if(CMAKE_CXX_LINK_PIE_SUPPORTED)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  # That compiles the static libraries with -fPIC, and g++ then keeps their
  # functions apart for a shared library that could replace them: on the
  # map stream's reads, not inlined. They only ever go into a program.
  check_cxx_compiler_flag(-fno-semantic-interposition TELMCKSUM_HAS_NO_INTERPOSITION)
  if(TELMCKSUM_HAS_NO_INTERPOSITION)
    add_compile_options(-fno-semantic-interposition)
  endif()
elseif(pie_output)
  message(STATUS "Hardening: the linker makes no PIE: ${pie_output}")
else()
  # The toolchain file says so (cmake/wasm32.cmake, cmake/wasm32-wasi.cmake).
  message(STATUS "Hardening: no PIE, which a ${CMAKE_SYSTEM_PROCESSOR} module does not have; "
                 "stack canaries on")
endif()

add_compile_options(-fstack-protector-strong)
add_link_options(LINKER:-z,relro,-z,now)

# The checked calls need the optimiser, and glibc warns (an error here)
# without it, so not in a Debug build. Under the sanitizers the checked
# calls would bypass their interceptors, so the sanitizers check alone. A
# compiler that fortifies by default is first told to forget its level.
# A level that the caller gives is kept: one in the compiler flags
# (CMAKE_CXX_FLAGS, which CXXFLAGS fills) is left as it is, one in
# CPPFLAGS, which CMake does not read, is passed on in place of 2.
string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
string(REGEX MATCHALL "-[DU] ?_FORTIFY_SOURCE(=[0-9]*)?" caller_fortify
       "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}}")
string(REGEX MATCHALL "-[DU] ?_FORTIFY_SOURCE(=[0-9]*)?" preprocessor_fortify "$ENV{CPPFLAGS}")
list(TRANSFORM preprocessor_fortify REPLACE " " "")
if(TELMCKSUM_SANITIZE)
elseif(caller_fortify)
  message(STATUS "Hardening: the checked calls as the compiler flags give them (${caller_fortify})")
elseif(preprocessor_fortify)
  message(STATUS "Hardening: the checked calls as CPPFLAGS gives them (${preprocessor_fortify})")
  add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;${preprocessor_fortify}>")
else()
  add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()
