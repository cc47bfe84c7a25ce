# Run by the install, first with QQL_DIRS_STEP=before and last with after: the folders that the
# install makes are written to install_dirs.txt in the build folder, deepest first, beside
# CMake's install_manifest.txt of the files, so that an uninstall can remove those folders once
# they are empty and leave every folder that was there before. A folder recorded by an earlier
# install into the same place stays on the list while it is there. As in CMake's manifest, the
# folders are named without DESTDIR.

# Where the install puts files: the destinations of CMake's own install scripts of this build.
function(qql_install_destinations build out)
  file(GLOB scripts "${build}/cmake_install.cmake" "${build}/*/cmake_install.cmake"
       "${build}/*/*/cmake_install.cmake")
  set(dirs)
  foreach(script ${scripts})
    file(STRINGS "${script}" lines REGEX "file\\(INSTALL DESTINATION \"[^\"]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE ".*file\\(INSTALL DESTINATION \"([^\"]*)\".*" "\\1" dest "${line}")
      string(CONFIGURE "${dest}" dest)
      list(APPEND dirs "${dest}")
    endforeach()
  endforeach()
  set(${out} ${dirs} PARENT_SCOPE)
endfunction()

set(qql_dirs_file "${QQL_BUILD_DIR}/install_dirs.txt")
if(QQL_DIRS_STEP STREQUAL "before")
  qql_install_destinations("${QQL_BUILD_DIR}" destinations)
  set(QQL_NEW_DIRS)
  foreach(dir ${destinations})
    # The folder and each of its parents that is not there yet.
    while(NOT IS_DIRECTORY "$ENV{DESTDIR}${dir}")
      list(APPEND QQL_NEW_DIRS "${dir}")
      get_filename_component(parent "${dir}" DIRECTORY)
      if(parent STREQUAL dir)
        break()
      endif()
      set(dir "${parent}")
    endwhile()
  endforeach()
else()
  set(made)
  if(EXISTS "${qql_dirs_file}")
    file(STRINGS "${qql_dirs_file}" made)
  endif()
  list(APPEND made ${QQL_NEW_DIRS})
  list(REMOVE_DUPLICATES made)
  list(FILTER made EXCLUDE REGEX "^$")
  set(kept)
  foreach(dir ${made})
    if(IS_DIRECTORY "$ENV{DESTDIR}${dir}")
      list(APPEND kept "${dir}")
    endif()
  endforeach()
  # A folder's own folders come after it in order: reversed, each comes before its parent.
  list(SORT kept)
  list(REVERSE kept)
  list(JOIN kept "\n" text)
  if(kept)
    string(APPEND text "\n")
  endif()
  file(WRITE "${qql_dirs_file}" "${text}")
endif()
