# Part of the install: records which folders the install makes, so that `uninstall` removes those
# folders again and none that was there before. Run twice, with tavelin_made_dirs_step set:
#   before  (first of all install rules) notes which of the folders in tavelin_install_dirs, and
#           of the folders above them, do not exist yet; and keeps those that the manifest of an
#           earlier install from this tree had made and that still exist
#   after   (last) adds the folders made inside the demo pack, when the install made the pack's
#           own folder, and appends them all to the install's manifest after its files
# tavelin_install_dirs and tavelin_pack_dir are relative to the prefix, or absolute.
function(tavelin_installed_path dir out)
    if(IS_ABSOLUTE "${dir}")
        set(${out} "$ENV{DESTDIR}${dir}" PARENT_SCOPE)
    else()
        set(${out} "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
    endif()
endfunction()

if(tavelin_made_dirs_step STREQUAL "before")
    set(tavelin_made_dirs)
    foreach(dir IN LISTS tavelin_install_dirs)
        tavelin_installed_path("${dir}" path)
        while(NOT EXISTS "${path}")
            list(APPEND tavelin_made_dirs "${path}")
            get_filename_component(path "${path}" DIRECTORY)
        endwhile()
    endforeach()
    # The manifest of an earlier install (named as cmake_install.cmake names it), for the folders
    # that one made: installing again over it makes none of them anew, but they are still ours.
    if(CMAKE_INSTALL_COMPONENT)
        set(earlier "${tavelin_build_dir}/install_manifest_${CMAKE_INSTALL_COMPONENT}.txt")
    else()
        set(earlier "${tavelin_build_dir}/install_manifest.txt")
    endif()
    if(EXISTS "${earlier}")
        file(STRINGS "${earlier}" entries ENCODING UTF-8)
        foreach(entry IN LISTS entries)
            if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
                list(APPEND tavelin_made_dirs "${entry}")
            endif()
        endforeach()
    endif()
elseif(tavelin_made_dirs_step STREQUAL "after")
    tavelin_installed_path("${tavelin_pack_dir}" pack)
    list(FIND tavelin_made_dirs "${pack}" pack_is_ours)
    if(NOT pack_is_ours EQUAL -1)
        file(GLOB_RECURSE inside LIST_DIRECTORIES true "${pack}/*")
        foreach(path IN LISTS inside)
            if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
                list(APPEND tavelin_made_dirs "${path}")
            endif()
        endforeach()
    endif()
    list(REMOVE_DUPLICATES tavelin_made_dirs)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES ${tavelin_made_dirs})
endif()
