# Removes what `cmake --install` put in place, by the manifest it wrote into the build tree: every
# file the manifest lists, then the folders it lists last (those the install made, recorded by
# packaging/install_made_dirs.cmake), each only once it is empty. A file or folder the install did
# not make is never touched, and nor is anything left inside its folders.
#   cmake --build BUILD --target uninstall
#   cmake -DMANIFEST=BUILD/install_manifest.txt -P packaging/uninstall.cmake
cmake_minimum_required(VERSION 3.16)
if(NOT MANIFEST OR NOT EXISTS "${MANIFEST}")
    message(FATAL_ERROR "No install manifest at '${MANIFEST}': nothing was installed from this "
                        "build tree, or it was removed already")
endif()
file(STRINGS "${MANIFEST}" entries ENCODING UTF-8)

set(made_dirs)
foreach(entry IN LISTS entries)
    if(NOT IS_ABSOLUTE "${entry}")
        message(WARNING "Skipping '${entry}': not an absolute path")
    elseif(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
        list(APPEND made_dirs "${entry}")
    elseif(EXISTS "${entry}" OR IS_SYMLINK "${entry}")
        message(STATUS "Removing: ${entry}")
        file(REMOVE "${entry}")
    endif()
endforeach()

# Deepest first, so that a folder is empty by the time its parent is tried; rmdir removes a
# folder only when it is empty.
set(by_depth)
foreach(dir IN LISTS made_dirs)
    string(REGEX REPLACE "[^/]" "" slashes "${dir}")
    string(LENGTH "${slashes}" depth)
    math(EXPR key "1000 - ${depth}")
    list(APPEND by_depth "${key}|${dir}")
endforeach()
list(SORT by_depth)
foreach(keyed IN LISTS by_depth)
    string(REGEX REPLACE "^[0-9]+\\|" "" dir "${keyed}")
    execute_process(COMMAND rmdir "${dir}" RESULT_VARIABLE status ERROR_QUIET)
    if(status EQUAL 0)
        message(STATUS "Removing: ${dir}/")
    endif()
endforeach()
