# vis_Zelvaro.so: the library the player loads from its Plugins/ folder. Everything but
# the entry point is hidden, so the plug-in's copies of the static libraries never mix
# with the player's.
add_library(vis_Zelvaro MODULE ${CMAKE_CURRENT_SOURCE_DIR}/entry/vis_entry.cpp)
target_link_libraries(vis_Zelvaro PRIVATE zelvaro_plugin_ui)
set_target_properties(vis_Zelvaro PROPERTIES
    PREFIX ""
    OUTPUT_NAME vis_Zelvaro
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
target_link_options(vis_Zelvaro PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined
    -Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/entry/exports.map)
set_property(TARGET vis_Zelvaro APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/entry/exports.map)
zelvaro_stage(vis_Zelvaro DESTINATION Plugins)

# The help pages (Help/; the agent's part of the build links help -> Help).
zelvaro_stage_files(DESTINATION Plugins/Zelvaro/Help
    FILES ${CMAKE_SOURCE_DIR}/plugin/help/index.htm ${CMAKE_SOURCE_DIR}/plugin/help/UsingLyricEditor.htm)
