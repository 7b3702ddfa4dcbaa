include_guard(GLOBAL)

# The VS Code extension (editors/vscode), packed as telmcksum-VERSION.vsix
# with vsce from its lock file: an optional part, built where npm is found
# (npm ci fetches the client and vsce from the npm registry the first
# time). Both packages hold it (cmake/install.cmake): the .zip beside the
# programs, the .tar.gz (and an install) in share/telmcksum.
telmcksum_part(TELMCKSUM_VSCODE "the VS Code extension telmcksum-VERSION.vsix (needs npm)")
find_program(TELMCKSUM_NPM npm)
telmcksum_decide(TELMCKSUM_VSCODE vscode_enabled "VS Code extension" "${TELMCKSUM_NPM}"
                 "npm not found (apt-get install npm)")
set(TELMCKSUM_VSIX "")
set(TELMCKSUM_README_VSCODE "")
if(NOT vscode_enabled)
  return()
endif()

set(source ${PROJECT_SOURCE_DIR}/editors/vscode)
# The extension's version is the tool's, as VS Code spells it.
file(READ ${source}/package.json manifest)
string(JSON version GET "${manifest}" version)
if(NOT version STREQUAL "${PROJECT_VERSION}.0")
  message(FATAL_ERROR "editors/vscode/package.json has the version ${version}, "
                      "not the tool's ${PROJECT_VERSION}.0")
endif()
set(folder ${PROJECT_BINARY_DIR}/vscode)
set(TELMCKSUM_VSIX ${PROJECT_BINARY_DIR}/telmcksum-${version}.vsix)
set(files package.json package-lock.json extension.js README.md .vscodeignore)
list(TRANSFORM files PREPEND ${source}/ OUTPUT_VARIABLE sources)
# vsce asks before it packs without a licence; --allow-missing-repository,
# as the sources name no public repository.
add_custom_command(OUTPUT ${TELMCKSUM_VSIX}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${folder}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
  COMMAND ${CMAKE_COMMAND} -E copy ${sources} ${folder}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${folder}/LICENSE
  COMMAND ${CMAKE_COMMAND} -E chdir ${folder}
          ${TELMCKSUM_NPM} ci --no-audit --no-fund --loglevel=error
  COMMAND ${CMAKE_COMMAND} -E chdir ${folder}
          node_modules/.bin/vsce package --allow-missing-repository --out ${TELMCKSUM_VSIX}
  DEPENDS ${sources} ${PROJECT_SOURCE_DIR}/LICENSE
  COMMENT "Packing the VS Code extension telmcksum-${version}.vsix"
  VERBATIM)
add_custom_target(vscode_extension ALL DEPENDS ${TELMCKSUM_VSIX})
# Its lines in the Windows README, in CR LF as the file's own (see
# TELMCKSUM_README_PAGE).
string(JOIN "\r\n" TELMCKSUM_README_VSCODE
       "  telmcksum-${version}.vsix   the VS Code extension, which checks a MAIN.MAP"
       "                         as it is typed: in VS Code, \"Extensions: Install"
       "                         from VSIX...\", then the setting"
       "                         telmcksum.serverPath: the full path of"
       "                         telmcksum-explain.exe in this folder"
       "")
