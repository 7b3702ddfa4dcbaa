# Builds the page into BINARY/web/page from SOURCE, as the web preset does
# but without its tests, with the generator GENERATOR: for the installs and
# packages of a native or Windows build (cmake/install.cmake), which run it
# at each install; after the first, only what changed is built again. Its
# output is shown where it fails.
function(telmcksum_page_step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  if(failed)
    message(FATAL_ERROR "The page's build in ${BINARY} failed:\n${output}")
  endif()
endfunction()

if(NOT EXISTS ${BINARY}/CMakeCache.txt)
  message(STATUS "Building the page in ${BINARY}, once for this build folder")
  telmcksum_page_step(${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G "${GENERATOR}"
                      -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}
                      -DCMAKE_TOOLCHAIN_FILE=${SOURCE}/cmake/wasm32.cmake
                      -DCMAKE_BUILD_TYPE=Release -DTELMCKSUM_TESTS=OFF)
endif()
telmcksum_page_step(${CMAKE_COMMAND} --build ${BINARY} --target web_page)
