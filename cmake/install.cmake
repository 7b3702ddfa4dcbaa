include_guard(GLOBAL)

# What an install and the packages hold. On Windows everything goes in one
# folder, and the text files get CR LF line ends. Elsewhere the component
# telmcksum is in every install and package, and plain (the man pages as
# they are and the licence) in an install and the .tar.gz; the .deb takes
# Debian's forms of these instead (cmake/packaging.cmake).
include(GNUInstallDirs)

# The page (web/page of a build with the web preset, packed with its
# modules) goes in the packages where such a build is given: it cannot be
# made here, since it needs the WebAssembly toolchain.
set(TELMCKSUM_WEB_PAGE "" CACHE PATH
    "The packed page of a web build (BUILD-WEB/web/page), to install under share/telmcksum/web")
set(TELMCKSUM_PAGE_FILES index.html page.css page.js worker.js picture.js text.js repair.js
                         modules.js)
if(TELMCKSUM_WEB_PAGE)
  foreach(file ${TELMCKSUM_PAGE_FILES})
    if(NOT EXISTS ${TELMCKSUM_WEB_PAGE}/${file})
      message(FATAL_ERROR "TELMCKSUM_WEB_PAGE=${TELMCKSUM_WEB_PAGE} holds no ${file}: "
                          "build the web preset first (cmake --build --preset web)")
    endif()
  endforeach()
  message(STATUS "the page in the packages: ${TELMCKSUM_WEB_PAGE}")
  # For the Windows README, whose CR LF configure_file gives only to the
  # lines of the file, not to those of a value.
  string(JOIN "\r\n" TELMCKSUM_README_PAGE
         "  web\\index.html         the same checks in a web browser: open it (a double"
         "                         click) and drop a map or a map folder on it; it"
         "                         runs offline, and no file leaves the computer"
         "")
else()
  message(STATUS "the page in the packages: off (set TELMCKSUM_WEB_PAGE to a web build's web/page)")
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
# PREFIX; the sources name those of an install under /usr.
function(telmcksum_man_pages prefix folder out_pages)
  cmake_path(APPEND prefix ${TELMCKSUM_DATA_DESTINATION} OUTPUT_VARIABLE data)
  cmake_path(APPEND prefix ${TELMCKSUM_DOC_DESTINATION} OUTPUT_VARIABLE doc)
  set(pages)
  foreach(source ${TELMCKSUM_MAN_PAGES})
    file(READ ${PROJECT_SOURCE_DIR}/${source} page)
    string(REPLACE /usr/share/telmcksum ${data} page "${page}")
    string(REPLACE /usr/share/doc/telmcksum ${doc} page "${page}")
    get_filename_component(name ${source} NAME)
    # Written only when it changes, so that what is made from it is not
    # made again at every configure.
    file(WRITE ${folder}/${name}.new "${page}")
    file(COPY_FILE ${folder}/${name}.new ${folder}/${name} ONLY_IF_DIFFERENT)
    file(REMOVE ${folder}/${name}.new)
    list(APPEND pages ${folder}/${name})
  endforeach()
  set(${out_pages} ${pages} PARENT_SCOPE)
endfunction()

if(NOT CMAKE_SYSTEM_NAME STREQUAL "Windows")
  telmcksum_man_pages(${CMAKE_INSTALL_PREFIX} ${PROJECT_BINARY_DIR}/man pages)
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT plain)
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
if(TELMCKSUM_WEB_PAGE)
  list(TRANSFORM TELMCKSUM_PAGE_FILES PREPEND ${TELMCKSUM_WEB_PAGE}/ OUTPUT_VARIABLE page_files)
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
# last install from this build folder put in place.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
          -P ${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake
  VERBATIM)
