include_guard(GLOBAL)

# The tool's layers over one set of row forms (rows/CMakeLists.txt): the map
# stream textin, then standard output textout, the checksum and the driver.
set(TELMCKSUM_TEXTIN_SOURCES
  textin/map_stream.cpp textin/fopen.cpp textin/fclose.cpp textin/fgets.cpp textin/fgetc.cpp
  textin/ungetc.cpp textin/ferror.cpp textin/fscanf.cpp textin/strlen.cpp
  textin/take_plain_rows.cpp)
set(TELMCKSUM_TEXTOUT_SOURCES textout/output_stream.cpp textout/printf.cpp)
set(TELMCKSUM_CHECKSUM_SOURCES checksum/TelmCkSum.cpp)

function(telmcksum_core_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${TELMCKSUM_CORE_OPTIONS})
endfunction()

# The map stream over the row forms ROWS: textin for the build's own forms
# (rows), textin_ROWS for another set.
function(telmcksum_map_stream rows out_target)
  if(rows STREQUAL "rows")
    set(target textin)
  else()
    set(target textin_${rows})
  endif()
  if(NOT TARGET ${target})
    list(TRANSFORM TELMCKSUM_TEXTIN_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE sources)
    telmcksum_core_library(${target} ${sources})
    target_link_libraries(${target} PUBLIC ${rows})
    # A read request costs far more on the host than the bytes it moves, so
    # the host reads 256 KiB at a time (on the benchmark's 1 GiB map 3%
    # faster than 128 KiB, 6% than 64 KiB); the DOS build keeps 16,384 bytes.
    target_compile_definitions(${target} PUBLIC TELMCKSUM_READ_BLOCK_SIZE=262144)
  endif()
  set(${out_target} ${target} PARENT_SCOPE)
endfunction()

# telmcksum_tool(NAME ROWS rows BACKEND backend): the tool as program NAME
# over the row forms `rows`, linked with platform_<backend>.
# telmcksum_tool(NAME ROWS rows CALLABLE): the same layers as library NAME,
# its main named telmcksum_main and no backend linked, for the tests and the
# benchmark to call over a platform of their choosing.
function(telmcksum_tool name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "CALLABLE" "ROWS;BACKEND" "")
  if(NOT TARGET textout)
    list(TRANSFORM TELMCKSUM_TEXTOUT_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE sources)
    telmcksum_core_library(textout ${sources})
  endif()
  telmcksum_map_stream(${arg_ROWS} textin)
  list(TRANSFORM TELMCKSUM_CHECKSUM_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE sources)
  if(arg_CALLABLE)
    add_library(${name} STATIC EXCLUDE_FROM_ALL ${sources})
    target_compile_definitions(${name} PRIVATE main=telmcksum_main)
    target_link_libraries(${name} PUBLIC ${textin} textout)
  else()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${textin} textout platform_${arg_BACKEND})
    # Beside the other programs, in the top of the build folder.
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  endif()
  target_compile_options(${name} PRIVATE ${TELMCKSUM_CORE_OPTIONS})
endfunction()
