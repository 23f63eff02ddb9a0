# The staged player folder.
#
# The build puts a complete, writable player directory at ${ZELVARO_STAGE_DIR}
# (build/stage/) that runs in place, and `cmake --install` writes the same tree under
# the install prefix. Every program, plug-in and data file that belongs to the player
# folder joins both through these functions:
#
#   zelvaro_stage(TARGET [DESTINATION dir])
#       builds TARGET straight into <stage>/dir (default: the top of the folder) and
#       installs it to <prefix>/dir.
#   zelvaro_stage_files(DESTINATION dir FILES f1 f2 ...)
#       copies source or generated files into <stage>/dir whenever they change, and
#       installs them to <prefix>/dir.
#   zelvaro_stage_dirs(d1 d2 ...)
#       creates empty folders the player expects (for example Plugins/Zelvaro/lyrics)
#       in the stage and in the installed tree.

function(zelvaro_stage target)
    cmake_parse_arguments(S "" "DESTINATION" "" ${ARGN})
    if(NOT S_DESTINATION)
        set(S_DESTINATION .)
    endif()
    set_target_properties(${target} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${ZELVARO_STAGE_DIR}/${S_DESTINATION}
        LIBRARY_OUTPUT_DIRECTORY ${ZELVARO_STAGE_DIR}/${S_DESTINATION})
    install(TARGETS ${target}
        RUNTIME DESTINATION ${S_DESTINATION}
        LIBRARY DESTINATION ${S_DESTINATION})
endfunction()

function(zelvaro_stage_files)
    cmake_parse_arguments(S "" "DESTINATION" "FILES" ${ARGN})
    if(NOT S_DESTINATION)
        set(S_DESTINATION .)
    endif()
    set(outputs "")
    foreach(file IN LISTS S_FILES)
        get_filename_component(abs ${file} ABSOLUTE)
        get_filename_component(name ${file} NAME)
        set(out ${ZELVARO_STAGE_DIR}/${S_DESTINATION}/${name})
        add_custom_command(OUTPUT ${out}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${ZELVARO_STAGE_DIR}/${S_DESTINATION}
            COMMAND ${CMAKE_COMMAND} -E copy_if_different ${abs} ${out}
            DEPENDS ${abs}
            COMMENT "Staging ${S_DESTINATION}/${name}"
            VERBATIM)
        list(APPEND outputs ${out})
        install(FILES ${abs} DESTINATION ${S_DESTINATION})
    endforeach()
    string(MD5 tag "${S_DESTINATION};${S_FILES}")
    string(SUBSTRING ${tag} 0 10 tag)
    add_custom_target(zelvaro_stage_${tag} ALL DEPENDS ${outputs})
endfunction()

function(zelvaro_stage_dirs)
    foreach(dir IN LISTS ARGN)
        file(MAKE_DIRECTORY ${ZELVARO_STAGE_DIR}/${dir})
        install(DIRECTORY DESTINATION ${dir})
    endforeach()
endfunction()

# The installed tree is marked so the host knows it is read-only and gives each user a
# player folder of their own (host/core/userdir/); the staged tree carries no marker
# and stays its own player folder.
install(CODE "file(WRITE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/zelvaro.installed\" \"\")")
