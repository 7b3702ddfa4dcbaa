# The installs' manifests and the uninstall, one manifest for each DESTDIR
# (none is one too): CMake's install_manifest.txt lists only the last
# install's files, whatever DESTDIR it had, so an uninstall after a staged
# install would remove the real one's files from where they were.
#
# Included by each install with RECORD_INSTALL and INSTALLS, the folder of the manifests
# (BUILD/installs): adds what it put in place to the manifest of its
# DESTDIR. Run by the target uninstall with -DINSTALLS=... -P: removes what
# the manifest of the environment's DESTDIR lists, then the project's own
# folders left empty, or fails, naming the installs it has, where no
# install went into that DESTDIR.

# The absolute DESTDIR, resolved against the folder that cmake runs in, as
# CMake's own install does, and the manifest's name for it.
function(telmcksum_destdir_manifest given out_destdir out_manifest)
  set(destdir "")
  if(NOT given STREQUAL "")
    get_filename_component(destdir "${given}" ABSOLUTE)
  endif()
  string(SHA1 key "${destdir}")
  string(SUBSTRING ${key} 0 16 key)
  set(${out_destdir} "${destdir}" PARENT_SCOPE)
  set(${out_manifest} "${INSTALLS}/${key}.cmake" PARENT_SCOPE)
endfunction()

set(given "$ENV{DESTDIR}")
if(RECORD_INSTALL)
  # cpack's own installs, into its folder of the build, are no one's.
  get_filename_component(cpack_folder "${INSTALLS}" DIRECTORY)
  set(cpack_folder "${cpack_folder}/_CPack_Packages")
  cmake_path(IS_PREFIX cpack_folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}" NORMALIZE by_cpack)
  if(by_cpack)
    return()
  endif()
  telmcksum_destdir_manifest("${given}" destdir manifest)
  set(recorded_files)
  if(EXISTS "${manifest}")
    include("${manifest}")
  endif()
  list(APPEND recorded_files ${CMAKE_INSTALL_MANIFEST_FILES})
  list(REMOVE_DUPLICATES recorded_files)
  file(WRITE "${manifest}" "set(recorded_destdir [==[${destdir}]==])\n"
                           "set(recorded_given [==[${given}]==])\n"
                           "set(recorded_files [==[${recorded_files}]==])\n")
  return()
endif()

# The uninstall: the target runs it in the build folder, so a relative
# DESTDIR is first taken as one that an install was given in those words.
file(GLOB manifests "${INSTALLS}/*.cmake")
set(installs)
set(manifest)
foreach(candidate ${manifests})
  include("${candidate}")
  if(recorded_destdir STREQUAL "")
    list(APPEND installs "one without DESTDIR")
  else()
    list(APPEND installs "DESTDIR=${recorded_destdir}")
  endif()
  if(NOT given STREQUAL "" AND NOT IS_ABSOLUTE "${given}" AND recorded_given STREQUAL given)
    set(manifest "${candidate}")
  endif()
endforeach()
if(NOT manifest)
  telmcksum_destdir_manifest("${given}" destdir manifest)
endif()
if(NOT EXISTS "${manifest}")
  if(installs)
    list(JOIN installs ", " installs)
    set(installs "it has installed into: ${installs}")
  else()
    set(installs "it has not been installed from")
  endif()
  if(given STREQUAL "")
    set(into "without DESTDIR")
  else()
    set(into "into DESTDIR=${given}")
  endif()
  message(FATAL_ERROR "Nothing to uninstall: no install ${into} from this build folder "
                      "(${installs})")
endif()

include("${manifest}")
set(removed 0)
set(folders)
foreach(file ${recorded_files})
  set(file "${recorded_destdir}${file}")
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
    math(EXPR removed "${removed} + 1")
  endif()
  # share/telmcksum, share/doc/telmcksum and what is under them.
  get_filename_component(folder "${file}" DIRECTORY)
  while(folder MATCHES "/share/(doc/)?telmcksum(/.*)?$")
    list(APPEND folders "${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES folders)
# The deepest first, so that a folder emptied of its folders goes too.
list(SORT folders ORDER DESCENDING)
foreach(folder ${folders})
  file(GLOB left "${folder}/*")
  if(IS_DIRECTORY "${folder}" AND NOT left)
    message(STATUS "Removing ${folder}/")
    file(REMOVE_RECURSE "${folder}")
  endif()
endforeach()
file(REMOVE "${manifest}")
list(LENGTH recorded_files listed)
if(removed EQUAL 0)
  message(FATAL_ERROR "Nothing to uninstall: none of the ${listed} files that the install put "
                      "in place under '${recorded_destdir}' is there any more")
endif()
message(STATUS "Uninstalled: ${removed} of the ${listed} files that the install put in place")
