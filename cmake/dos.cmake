include_guard(GLOBAL)

# DOS .COM programs from the same sources: g++ emits 32-bit code for a
# 16-bit segment (-m16), run in real mode on a 386 or better. Only the
# DOS backend under platform/dos and its start-up differ from the host build.

find_program(TELMCKSUM_DOS_CXX NAMES g++-12 g++)
find_program(TELMCKSUM_DOS_LD NAMES ld.bfd ld)
find_program(TELMCKSUM_DOS_OBJCOPY NAMES objcopy)
if(NOT TELMCKSUM_DOS_CXX OR NOT TELMCKSUM_DOS_LD OR NOT TELMCKSUM_DOS_OBJCOPY)
  message(FATAL_ERROR "The DOS build needs g++, GNU ld and objcopy; "
                      "turn it off with -DTELMCKSUM_DOS=OFF")
endif()

set(TELMCKSUM_DOS_FLAGS
  -m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti -fno-pic -nostdlib
  -fno-asynchronous-unwind-tables -fno-threadsafe-statics -fno-use-cxa-atexit
  -ffunction-sections -fdata-sections --param=min-pagesize=0
  -std=c++20 -Wall -Wextra -Werror -I${PROJECT_SOURCE_DIR})
set(TELMCKSUM_DOS_LINKER_SCRIPT ${PROJECT_SOURCE_DIR}/platform/dos/com.ld)
set(TELMCKSUM_DOS_RUNTIME
  platform/dos/start.S platform/dos/platform_dos.cpp platform/dos/runtime.cpp)

# The object of one source, compiled once however many programs use it.
function(telmcksum_dos_object source out_object)
  string(MAKE_C_IDENTIFIER ${source} name)
  set(object ${PROJECT_BINARY_DIR}/dos/${name}.o)
  get_property(known GLOBAL PROPERTY telmcksum_dos_${name} SET)
  if(NOT known)
    add_custom_command(OUTPUT ${object}
      COMMAND ${TELMCKSUM_DOS_CXX} ${TELMCKSUM_DOS_FLAGS} -MD -MF ${object}.d
              -c ${PROJECT_SOURCE_DIR}/${source} -o ${object}
      DEPENDS ${PROJECT_SOURCE_DIR}/${source}
      DEPFILE ${object}.d
      COMMENT "Compiling ${source} for DOS"
      VERBATIM)
    set_property(GLOBAL PROPERTY telmcksum_dos_${name} ${object})
  endif()
  set(${out_object} ${object} PARENT_SCOPE)
endfunction()

# telmcksum_dos_program(NAME sources...): NAME.COM in the current binary
# folder, with the DOS start-up and backend linked in.
function(telmcksum_dos_program program)
  set(objects)
  foreach(source ${TELMCKSUM_DOS_RUNTIME} ${ARGN})
    telmcksum_dos_object(${source} object)
    list(APPEND objects ${object})
  endforeach()
  set(elf ${PROJECT_BINARY_DIR}/dos/${program}.elf)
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
