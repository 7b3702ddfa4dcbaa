include_guard(GLOBAL)

# The companion for WASI and the static page that runs it, in a build of
# their own with cmake/wasm32-wasi.cmake (the companion needs wasi-libc and
# libc++ for wasm32, which the freestanding tool does not). Target
# web_page packs the page into web/page/ and web/telmcksum-web.zip of this
# build; TELMCKSUM_WEB_TOOL_WASM, when set, packs the tool's module too,
# and TELMCKSUM_WEB_COMPANION_WASM, when set, is the companion's module as
# optimised for size, packed in place of the one linked here.
include(ExternalProject)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(TELMCKSUM_WEB_COMPANION_DIR ${PROJECT_BINARY_DIR}/web-companion)
if(NOT TELMCKSUM_WEB_COMPANION_WASM)
  set(TELMCKSUM_WEB_COMPANION_WASM ${TELMCKSUM_WEB_COMPANION_DIR}/telmcksum-explain.wasm)
endif()
ExternalProject_Add(web_companion
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${TELMCKSUM_WEB_COMPANION_DIR}
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/wasm32-wasi.cmake
             -DTELMCKSUM_DOS=OFF -DTELMCKSUM_TESTS=OFF -DTELMCKSUM_HOST_SIMD=OFF
             -DCMAKE_COMPILE_WARNING_AS_ERROR=${CMAKE_COMPILE_WARNING_AS_ERROR}
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target telmcksum-explain
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${TELMCKSUM_WEB_COMPANION_DIR}/telmcksum-explain.wasm)
add_custom_target(web_page ALL
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/web/page/pack.py
          ${TELMCKSUM_WEB_COMPANION_WASM} ${PROJECT_BINARY_DIR}/web
          ${TELMCKSUM_WEB_TOOL_WASM}
  DEPENDS web_companion
  COMMENT "Packing the page into web/telmcksum-web.zip")
