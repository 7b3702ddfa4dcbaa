include_guard(GLOBAL)

# What an install and the packages hold. On Windows everything goes in one
# folder, and the text files get CR LF line ends. Elsewhere the component
# telmcksum is in every install and package, and plain (the man pages as
# they are and the licence) in an install and the .tar.gz; the .deb takes
# Debian's forms of these instead (cmake/packaging.cmake).
include(GNUInstallDirs)

# The page goes in the installs and the packages where the WebAssembly
# toolchain is installed: it is built, as the web preset builds it, in
# BUILD/page, a build of its own, by the first install or cpack (or ahead
# by the target page), not by every build. TELMCKSUM_WEB_PAGE names a web
# build's packed page to take instead.
include(cmake/parts.cmake)
telmcksum_part(TELMCKSUM_PAGE "the page in the installs and packages")
set(TELMCKSUM_WEB_PAGE "" CACHE PATH
    "A web build's packed page (BUILD-WEB/web/page), to install in place of one built here")
set(TELMCKSUM_PAGE_FILES index.html page.css page.js worker.js checker.js picking.js report.js
                         transcripts.js picture.js text.js repair.js modules.js)
set(TELMCKSUM_PAGE_BUILD ${PROJECT_BINARY_DIR}/page)

# What the page's build needs: clang for wasm32 and WASI, lld's wasm-ld,
# wasi-libc, libc++ and compiler-rt for wasm32 (as cmake/wasm32-wasi.cmake
# finds them), and Python 3 to pack it.
function(telmcksum_find_wasm_toolchain out_found out_lacking)
  find_program(TELMCKSUM_WASM_CLANG clang++)
  find_program(TELMCKSUM_WASM_LD wasm-ld)
  find_package(Python3 QUIET COMPONENTS Interpreter)
  set(lacking)
  if(NOT TELMCKSUM_WASM_CLANG)
    list(APPEND lacking clang)
  endif()
  if(NOT TELMCKSUM_WASM_LD)
    list(APPEND lacking lld)
  endif()
  if(NOT Python3_Interpreter_FOUND)
    list(APPEND lacking python3)
  endif()
  set(libraries)
  foreach(sysroot /usr /usr/share/wasi-sysroot /opt/wasi-sdk/share/wasi-sysroot)
    if(EXISTS ${sysroot}/lib/wasm32-wasi/libc.a)
      set(libraries ${sysroot}/lib/wasm32-wasi)
      break()
    endif()
  endforeach()
  if(NOT libraries)
    list(APPEND lacking wasi-libc)
  elseif(NOT EXISTS ${libraries}/libc++.a OR NOT EXISTS ${libraries}/libc++abi.a)
    list(APPEND lacking libc++-dev-wasm32 libc++abi-dev-wasm32)
  endif()
  if(TELMCKSUM_WASM_CLANG)
    execute_process(COMMAND ${TELMCKSUM_WASM_CLANG} --target=wasm32-wasi -print-libgcc-file-name
                    OUTPUT_VARIABLE builtins OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT EXISTS "${builtins}")
      list(APPEND lacking libclang-rt-dev-wasm32)
    endif()
  endif()
  if(lacking)
    set(${out_found} OFF PARENT_SCOPE)
  else()
    set(${out_found} ON PARENT_SCOPE)
  endif()
  list(JOIN lacking " " lacking)
  set(${out_lacking} "${lacking}" PARENT_SCOPE)
endfunction()

set(TELMCKSUM_PAGE_ENABLED OFF)
if(TELMCKSUM_BACKEND MATCHES "^(wasm|wasi)$")
  # A WebAssembly build makes the page itself (web/).
elseif(TELMCKSUM_WEB_PAGE)
  foreach(file ${TELMCKSUM_PAGE_FILES})
    if(NOT EXISTS ${TELMCKSUM_WEB_PAGE}/${file})
      message(FATAL_ERROR "TELMCKSUM_WEB_PAGE=${TELMCKSUM_WEB_PAGE} holds no ${file}: "
                          "build the web preset first (cmake --build --preset web)")
    endif()
  endforeach()
  message(STATUS "the page in the installs and packages: on, from ${TELMCKSUM_WEB_PAGE}")
  set(TELMCKSUM_PAGE_ENABLED ON)
  set(TELMCKSUM_PAGE_FOLDER ${TELMCKSUM_WEB_PAGE})
else()
  telmcksum_find_wasm_toolchain(found lacking)
  string(CONCAT hint "the WebAssembly toolchain lacks ${lacking} (apt-get install clang lld "
                "wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 libclang-rt-14-dev-wasm32)")
  telmcksum_decide(TELMCKSUM_PAGE TELMCKSUM_PAGE_ENABLED "the page in the installs and packages"
                   ${found} "${hint}")
  set(TELMCKSUM_PAGE_FOLDER ${TELMCKSUM_PAGE_BUILD}/web/page)
  if(TELMCKSUM_PAGE_ENABLED)
    # The web build lays its modules out for one configuration: Ninja
    # Multi-Config's builds are made by Ninja.
    set(page_generator ${CMAKE_GENERATOR})
    if(CMAKE_GENERATOR STREQUAL "Ninja Multi-Config")
      set(page_generator Ninja)
    endif()
    set(build_page ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DBINARY=${TELMCKSUM_PAGE_BUILD}
                   "-DGENERATOR=${page_generator}" -DMAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
                   -P ${PROJECT_SOURCE_DIR}/cmake/build_page.cmake)
    add_custom_target(page COMMAND ${build_page} COMMENT "Building the page in page/" VERBATIM)
    # The first rule of the install: where the page cannot be built,
    # nothing is installed.
    list(JOIN build_page "\" \"" command)
    install(CODE "execute_process(COMMAND \"${command}\" COMMAND_ERROR_IS_FATAL ANY)"
            COMPONENT telmcksum)
  endif()
endif()
if(TELMCKSUM_PAGE_ENABLED)
  # For the Windows README, whose CR LF configure_file gives only to the
  # lines of the file, not to those of a value.
  string(JOIN "\r\n" TELMCKSUM_README_PAGE
         "  web\\index.html         the same checks in a web browser: open it (a double"
         "                         click) and drop a map or a map folder on it; it"
         "                         runs offline, and no file leaves the computer"
         "")
else()
  set(TELMCKSUM_README_PAGE "")
endif()

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(TELMCKSUM_BIN_DESTINATION .)
  set(TELMCKSUM_DATA_DESTINATION .)
  set(TELMCKSUM_DOC_DESTINATION .)
  # Whoever unzips the package gets a quick start, not the developer's README.
  configure_file(doc/README-windows.txt ${PROJECT_BINARY_DIR}/package/README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(LICENSE ${PROJECT_BINARY_DIR}/package/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/package/README.txt ${PROJECT_BINARY_DIR}/package/LICENSE.txt
          DESTINATION ${TELMCKSUM_DOC_DESTINATION} COMPONENT telmcksum)
else()
  set(TELMCKSUM_BIN_DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(TELMCKSUM_DATA_DESTINATION ${CMAKE_INSTALL_DATADIR}/telmcksum)
  set(TELMCKSUM_DOC_DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES README.md DESTINATION ${TELMCKSUM_DOC_DESTINATION} COMPONENT telmcksum)
  install(FILES LICENSE DESTINATION ${TELMCKSUM_DOC_DESTINATION} COMPONENT plain)
endif()

# The companion and its man page only where it is built.
set(TELMCKSUM_PROGRAMS telmcksum)
set(TELMCKSUM_MAN_PAGES doc/telmcksum.1)
if(TELMCKSUM_COMPANION)
  list(APPEND TELMCKSUM_PROGRAMS telmcksum-explain)
  list(APPEND TELMCKSUM_MAN_PAGES doc/telmcksum-explain.1)
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TELMCKSUM_MAN_PAGES})

# telmcksum_man_pages(PREFIX FOLDER OUT_PAGES): the man pages, copied into
# FOLDER of the build with the folders that they name as installed under
# PREFIX.
include(cmake/man_pages.cmake)
list(TRANSFORM TELMCKSUM_MAN_PAGES PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE man_sources)
function(telmcksum_man_pages prefix folder out_pages)
  telmcksum_write_man_pages(${prefix} ${TELMCKSUM_DATA_DESTINATION} ${TELMCKSUM_DOC_DESTINATION}
                            ${folder} pages ${man_sources})
  set(${out_pages} ${pages} PARENT_SCOPE)
endfunction()

if(NOT CMAKE_SYSTEM_NAME STREQUAL "Windows")
  # Made at configure time for the prefix given then, and again by an
  # install under another (cmake --install BUILD --prefix ...), in a folder
  # for that prefix; cpack's installs, into its own folder, take the first.
  telmcksum_man_pages(${CMAKE_INSTALL_PREFIX} ${PROJECT_BINARY_DIR}/man pages)
  install(CODE "set(pages \"${pages}\")
set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
set(cpack_folder \"${PROJECT_BINARY_DIR}/_CPack_Packages\")
cmake_path(IS_PREFIX cpack_folder \"\${prefix}\" NORMALIZE by_cpack)
if(NOT prefix STREQUAL \"${CMAKE_INSTALL_PREFIX}\" AND NOT by_cpack)
  include(\"${PROJECT_SOURCE_DIR}/cmake/man_pages.cmake\")
  string(SHA1 key \"\${prefix}\")
  string(SUBSTRING \${key} 0 16 key)
  telmcksum_write_man_pages(\"\${prefix}\" \"${TELMCKSUM_DATA_DESTINATION}\"
    \"${TELMCKSUM_DOC_DESTINATION}\" \"${PROJECT_BINARY_DIR}/man/\${key}\" pages ${man_sources})
endif()
cmake_path(APPEND prefix \"${CMAKE_INSTALL_MANDIR}/man1\" OUTPUT_VARIABLE man1)
file(INSTALL DESTINATION \"\${man1}\" TYPE FILE FILES \${pages})" COMPONENT plain)
else()
  # Windows has no man: the pages as text (telmcksum.txt), naming the files
  # of the package's folder, and the example map in a folder of its own.
  find_program(TELMCKSUM_GROFF groff)
  if(TELMCKSUM_GROFF)
    message(STATUS "man pages as text for the .zip: on")
    set(texts)
    foreach(source ${TELMCKSUM_MAN_PAGES})
      get_filename_component(name ${source} NAME_WE)
      file(READ ${PROJECT_SOURCE_DIR}/${source} page)
      string(REPLACE /usr/share/telmcksum/ "" page "${page}")
      string(REPLACE /usr/share/doc/telmcksum/ README.txt page "${page}")
      # For cmd, on what the .zip holds: its own examples and references
      # (doc/windows/), a line continued with ^, the example folder.
      string(FIND "${page}" "\n.SH EXAMPLES\n" examples)
      if(examples LESS 0)
        message(FATAL_ERROR "${source} has no EXAMPLES section for doc/windows/ to take the place of")
      endif()
      string(SUBSTRING "${page}" 0 ${examples} page)
      file(READ ${PROJECT_SOURCE_DIR}/doc/windows/${name}.examples windows_examples)
      string(REPLACE " \\e\n" " ^\n" page "${page}\n${windows_examples}")
      string(REPLACE "maps/coast" "example" page "${page}")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS doc/windows/${name}.examples)
      file(WRITE ${PROJECT_BINARY_DIR}/package/${name}.1.new "${page}")
      file(COPY_FILE ${PROJECT_BINARY_DIR}/package/${name}.1.new
           ${PROJECT_BINARY_DIR}/package/${name}.1 ONLY_IF_DIFFERENT)
      file(REMOVE ${PROJECT_BINARY_DIR}/package/${name}.1.new)
      set(text ${PROJECT_BINARY_DIR}/package/${name}.txt)
      add_custom_command(OUTPUT ${text}
        COMMAND ${CMAKE_COMMAND} -DGROFF=${TELMCKSUM_GROFF} -DPAGE=${PROJECT_BINARY_DIR}/package/${name}.1
                -DOUTPUT=${text} -P ${PROJECT_SOURCE_DIR}/cmake/man_text.cmake
        DEPENDS ${PROJECT_BINARY_DIR}/package/${name}.1 ${PROJECT_SOURCE_DIR}/cmake/man_text.cmake
        VERBATIM)
      list(APPEND texts ${text})
    endforeach()
    add_custom_target(man_text ALL DEPENDS ${texts})
    install(FILES ${texts} DESTINATION ${TELMCKSUM_DOC_DESTINATION} COMPONENT telmcksum)
  else()
    message(STATUS "man pages as text for the .zip: skipped, groff not found "
                   "(apt-get install groff-base)")
  endif()
  install(FILES examples/MAIN.MAP DESTINATION example COMPONENT telmcksum)
endif()

install(TARGETS ${TELMCKSUM_PROGRAMS} RUNTIME DESTINATION ${TELMCKSUM_BIN_DESTINATION}
        COMPONENT telmcksum)
# strip keeps the compiler's and the C library's version strings (.comment),
# which tell a user nothing.
if(CMAKE_STRIP AND NOT CMAKE_SYSTEM_NAME STREQUAL "Windows")
  foreach(program ${TELMCKSUM_PROGRAMS})
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${TELMCKSUM_BIN_DESTINATION}/$<TARGET_FILE_NAME:${program}>\"
    COMMAND_ERROR_IS_FATAL ANY)
endif()" COMPONENT telmcksum)
  endforeach()
endif()
if(TELMCKSUM_PAGE_ENABLED)
  list(TRANSFORM TELMCKSUM_PAGE_FILES PREPEND ${TELMCKSUM_PAGE_FOLDER}/ OUTPUT_VARIABLE page_files)
  install(FILES ${page_files} DESTINATION ${TELMCKSUM_DATA_DESTINATION}/web COMPONENT telmcksum)
endif()
if(TELMCKSUM_VSIX)
  install(FILES ${TELMCKSUM_VSIX} DESTINATION ${TELMCKSUM_DATA_DESTINATION} COMPONENT plain)
endif()
# The README's recipes, as files to run rather than to copy out of it.
install(PROGRAMS scripts/check-maps DESTINATION ${TELMCKSUM_DATA_DESTINATION} COMPONENT telmcksum)
install(FILES scripts/CHECKMAP.BAT DESTINATION ${TELMCKSUM_DATA_DESTINATION} COMPONENT telmcksum)
if(TELMCKSUM_DOS_ENABLED)
  get_target_property(com dos_TELMCKSM COM_FILE)
  install(FILES ${com} DESTINATION ${TELMCKSUM_DATA_DESTINATION} COMPONENT telmcksum)
endif()

# The packages hold the companion, and their descriptions say so.
if(TELMCKSUM_COMPANION)
  include(cmake/packaging.cmake)
endif()

# cmake --build BUILD --target uninstall (make uninstall): removes what the
# installs from this build folder into the same DESTDIR put in place, as
# each install, the last rule of every component, records it in
# BUILD/installs/.
set(TELMCKSUM_INSTALLS ${PROJECT_BINARY_DIR}/installs)
install(CODE "set(RECORD_INSTALL ON)
set(INSTALLS \"${TELMCKSUM_INSTALLS}\")
include(\"${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake\")" ALL_COMPONENTS)
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DINSTALLS=${TELMCKSUM_INSTALLS} -P ${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake
  VERBATIM)
