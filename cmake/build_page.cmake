# Builds the page into BINARY/web/page from SOURCE, as the web preset does
# but without its tests, with the generator GENERATOR: for the installs and
# packages of a native or Windows build (cmake/install.cmake), which run it
# at each install; after the first, only what changed is built again.
if(NOT EXISTS ${BINARY}/CMakeCache.txt)
  message(STATUS "Building the page in ${BINARY}, once for this build folder")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G "${GENERATOR}"
                          -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}
                          -DCMAKE_TOOLCHAIN_FILE=${SOURCE}/cmake/wasm32.cmake
                          -DCMAKE_BUILD_TYPE=Release -DTELMCKSUM_TESTS=OFF
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} --target web_page --config Release
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
