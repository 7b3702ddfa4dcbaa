include_guard(GLOBAL)

# What an install and the packages hold. On Windows everything goes in one
# folder, and the text files get CR LF line ends.
include(GNUInstallDirs)
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(TELMCKSUM_BIN_DESTINATION .)
  set(TELMCKSUM_DATA_DESTINATION .)
  set(TELMCKSUM_DOC_DESTINATION .)
  foreach(text README.md LICENSE)
    get_filename_component(stem ${text} NAME_WE)
    configure_file(${text} ${PROJECT_BINARY_DIR}/package/${stem}.txt @ONLY NEWLINE_STYLE CRLF)
  endforeach()
  set(TELMCKSUM_DOCS ${PROJECT_BINARY_DIR}/package/README.txt ${PROJECT_BINARY_DIR}/package/LICENSE.txt)
else()
  set(TELMCKSUM_BIN_DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(TELMCKSUM_DATA_DESTINATION ${CMAKE_INSTALL_DATADIR}/telmcksum)
  set(TELMCKSUM_DOC_DESTINATION ${CMAKE_INSTALL_DOCDIR})
  set(TELMCKSUM_DOCS README.md LICENSE)
  install(FILES doc/telmcksum.1 doc/telmcksum-explain.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

install(TARGETS telmcksum telmcksum-explain RUNTIME DESTINATION ${TELMCKSUM_BIN_DESTINATION})
install(FILES ${TELMCKSUM_DOCS} DESTINATION ${TELMCKSUM_DOC_DESTINATION})
# The README's recipes, as files to run rather than to copy out of it.
install(PROGRAMS scripts/check-maps DESTINATION ${TELMCKSUM_DATA_DESTINATION})
install(FILES scripts/CHECKMAP.BAT DESTINATION ${TELMCKSUM_DATA_DESTINATION})
if(TELMCKSUM_DOS_ENABLED)
  get_target_property(com dos_TELMCKSM COM_FILE)
  install(FILES ${com} DESTINATION ${TELMCKSUM_DATA_DESTINATION})
endif()

include(cmake/packaging.cmake)
