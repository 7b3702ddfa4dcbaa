# Removes what `cmake --install` last put in place from this build folder,
# as CMake listed it in install_manifest.txt (with DESTDIR, when one was
# given, already in each path), and then the project's own folders that are
# left empty. Run by the target uninstall: cmake --build build --target
# uninstall, or make uninstall.
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} is missing (this build folder has "
                      "not been installed from)")
endif()
file(STRINGS "${MANIFEST}" files)
set(removed 0)
set(folders)
foreach(file ${files})
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
    math(EXPR removed "${removed} + 1")
  endif()
  get_filename_component(folder "${file}" DIRECTORY)
  get_filename_component(name "${folder}" NAME)
  if(name STREQUAL "telmcksum")
    list(APPEND folders "${folder}")
  endif()
endforeach()
list(REMOVE_DUPLICATES folders)
foreach(folder ${folders})
  file(GLOB left "${folder}/*")
  if(IS_DIRECTORY "${folder}" AND NOT left)
    message(STATUS "Removing ${folder}/")
    file(REMOVE_RECURSE "${folder}")
  endif()
endforeach()
list(LENGTH files listed)
message(STATUS "Uninstalled: ${removed} of the ${listed} files listed in ${MANIFEST}")
