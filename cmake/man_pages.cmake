include_guard(GLOBAL)

# telmcksum_write_man_pages(PREFIX DATA DOC FOLDER OUT_PAGES SOURCE...): the
# man pages SOURCE..., copied into FOLDER with the folders that they name as
# installed under PREFIX (DATA and DOC relative to it, as GNUInstallDirs
# gives them); the sources name those of an install under /usr. Used at
# configure time and, for an install under another prefix, by the install.
function(telmcksum_write_man_pages prefix data_destination doc_destination folder out_pages)
  cmake_path(APPEND prefix ${data_destination} OUTPUT_VARIABLE data)
  cmake_path(APPEND prefix ${doc_destination} OUTPUT_VARIABLE doc)
  set(pages)
  foreach(source ${ARGN})
    file(READ ${source} page)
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
