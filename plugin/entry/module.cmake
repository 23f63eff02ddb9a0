# vis_Zelvaro.so: the library the player loads from its Plugins/ folder. Everything but
# the entry point is hidden, so the plug-in's copies of the static libraries never mix
# with the player's.
add_library(vis_Zelvaro MODULE ${entry_sources})
target_link_libraries(vis_Zelvaro PRIVATE zelvaro_plugin_ui)
set_target_properties(vis_Zelvaro PROPERTIES
    PREFIX ""
    OUTPUT_NAME vis_Zelvaro
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
target_link_options(vis_Zelvaro PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined
    -Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/entry/exports.map)
set_property(TARGET vis_Zelvaro APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/entry/exports.map)
if(COMMAND zelvaro_stage)
    zelvaro_stage(vis_Zelvaro DESTINATION Plugins)
else()
    set_target_properties(vis_Zelvaro PROPERTIES
        LIBRARY_OUTPUT_DIRECTORY ${ZELVARO_STAGE_DIR}/Plugins)
endif()

# The help pages, reachable as Help/ and as help/ (both spellings are used).
set(help_pages ${CMAKE_SOURCE_DIR}/plugin/help/index.htm
               ${CMAKE_SOURCE_DIR}/plugin/help/UsingLyricEditor.htm)
if(COMMAND zelvaro_stage_files)
    zelvaro_stage_files(DESTINATION Plugins/Zelvaro/Help FILES ${help_pages})
else()
    file(COPY ${help_pages} DESTINATION ${ZELVARO_STAGE_DIR}/Plugins/Zelvaro/Help)
endif()
file(MAKE_DIRECTORY ${ZELVARO_STAGE_DIR}/Plugins/Zelvaro)
file(CREATE_LINK Help ${ZELVARO_STAGE_DIR}/Plugins/Zelvaro/help SYMBOLIC)
install(CODE "file(CREATE_LINK Help \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/Plugins/Zelvaro/help\" SYMBOLIC)")
