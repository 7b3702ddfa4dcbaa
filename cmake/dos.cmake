include_guard(GLOBAL)

# DOS .COM programs from the same sources: g++ emits 32-bit code for a
# 16-bit segment (-m16), run in real mode on a 386 or better. Only the
# DOS backend under platform/dos and its start-up differ from the host build.

# The g++ on the PATH, if it passes the probe below: no version is needed
# (g++ 11 and 12 both build a TELMCKSM.COM that passes the DOS suite).
# -DTELMCKSUM_DOS_CXX=... picks another.
find_program(TELMCKSUM_DOS_CXX NAMES g++ NO_CMAKE_FIND_ROOT_PATH)
find_program(TELMCKSUM_DOS_LD NAMES ld.bfd ld NO_CMAKE_FIND_ROOT_PATH)
find_program(TELMCKSUM_DOS_OBJCOPY NAMES objcopy NO_CMAKE_FIND_ROOT_PATH)

# g++ must generate code for a 16-bit segment, which not every g++ can.
set(dos_found OFF)
if(TELMCKSUM_DOS_CXX AND TELMCKSUM_DOS_LD AND TELMCKSUM_DOS_OBJCOPY)
  set(probe ${PROJECT_BINARY_DIR}/dos/probe)
  file(WRITE ${probe}.cpp "int probe() { return 16; }\n")
  execute_process(COMMAND ${TELMCKSUM_DOS_CXX} -m16 -march=i386 -ffreestanding -c ${probe}.cpp
                          -o ${probe}.o
                  RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
  if(probe_result EQUAL 0)
    set(dos_found ON)
  endif()
endif()
telmcksum_decide(TELMCKSUM_DOS TELMCKSUM_DOS_ENABLED "DOS program TELMCKSM.COM" ${dos_found}
                 "it needs g++ with -m16 and GNU binutils (apt-get install g++ binutils)")

set(TELMCKSUM_DOS_FLAGS
  -m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti -fno-pic -nostdlib
  -fno-asynchronous-unwind-tables -fno-threadsafe-statics -fno-use-cxa-atexit
  -ffunction-sections -fdata-sections --param=min-pagesize=0
  -std=c++20 -Wall -Wextra -I${PROJECT_SOURCE_DIR})
if(CMAKE_COMPILE_WARNING_AS_ERROR)
  list(APPEND TELMCKSUM_DOS_FLAGS -Werror)
endif()
set(TELMCKSUM_DOS_LINKER_SCRIPT ${PROJECT_SOURCE_DIR}/platform/dos/com.ld)
set(TELMCKSUM_DOS_RUNTIME
  platform/dos/start.S platform/dos/platform_dos.cpp platform/dos/runtime.cpp)

# The object of one source, compiled once for the programs of one folder.
# Each folder has its own: Make cannot share a custom output between the
# targets of two folders. Make also does not create the folders of custom
# outputs, as Ninja does.
function(telmcksum_dos_object source out_object)
  string(MAKE_C_IDENTIFIER ${source} name)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/dos)
  file(MAKE_DIRECTORY ${folder})
  set(object ${folder}/${name}.o)
  string(MAKE_C_IDENTIFIER ${object} key)
  get_property(known GLOBAL PROPERTY telmcksum_dos_${key} SET)
  if(NOT known)
    add_custom_command(OUTPUT ${object}
      COMMAND ${TELMCKSUM_DOS_CXX} ${TELMCKSUM_DOS_FLAGS} -MD -MF ${object}.d
              -c ${PROJECT_SOURCE_DIR}/${source} -o ${object}
      DEPENDS ${PROJECT_SOURCE_DIR}/${source}
      DEPFILE ${object}.d
      COMMENT "Compiling ${source} for DOS"
      VERBATIM)
    set_property(GLOBAL PROPERTY telmcksum_dos_${key} ${object})
  endif()
  set(${out_object} ${object} PARENT_SCOPE)
endfunction()

# telmcksum_dos_program(NAME sources...): NAME.COM in the current binary
# folder, with the DOS start-up and backend linked in; the target dos_NAME
# builds it, and its property COM_FILE names the file.
function(telmcksum_dos_program program)
  set(objects)
  foreach(source ${TELMCKSUM_DOS_RUNTIME} ${ARGN})
    telmcksum_dos_object(${source} object)
    list(APPEND objects ${object})
  endforeach()
  set(elf ${CMAKE_CURRENT_BINARY_DIR}/dos/${program}.elf)
  set(com ${CMAKE_CURRENT_BINARY_DIR}/${program}.COM)
  add_custom_command(OUTPUT ${com}
    COMMAND ${TELMCKSUM_DOS_LD} -m elf_i386 --gc-sections --no-warn-rwx-segments
            -T ${TELMCKSUM_DOS_LINKER_SCRIPT} -Map ${elf}.map -o ${elf} ${objects}
    COMMAND ${TELMCKSUM_DOS_OBJCOPY} -O binary ${elf} ${com}
    DEPENDS ${objects} ${TELMCKSUM_DOS_LINKER_SCRIPT}
    COMMENT "Linking ${program}.COM"
    VERBATIM)
  add_custom_target(dos_${program} ALL DEPENDS ${com})
  set_property(TARGET dos_${program} PROPERTY COM_FILE ${com})
endfunction()
