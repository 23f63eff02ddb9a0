# The agent's window (agent/window/ -> zelvaro_agent_ui, which the GUI tests link) and
# the program ZelvaroAgent (agent/app/), staged into the player folder with its help
# page.
file(GLOB agent_ui_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/window/*.cpp)
add_library(zelvaro_agent_ui STATIC ${agent_ui_sources})
target_link_libraries(zelvaro_agent_ui PUBLIC zelvaro_agent_net zelvaro_shared_qt Qt6::Widgets)

add_executable(ZelvaroAgent ${CMAKE_CURRENT_SOURCE_DIR}/app/main.cpp)
target_link_libraries(ZelvaroAgent PRIVATE zelvaro_agent_ui)
zelvaro_stage(ZelvaroAgent DESTINATION Plugins/Zelvaro)
zelvaro_stage_files(DESTINATION Plugins/Zelvaro/Help FILES ${CMAKE_CURRENT_SOURCE_DIR}/help/agent.htm)

# The help folder is "Help"; "help" names the same folder, for the places that spell
# it so, on this case-sensitive file system.
set(agent_help_link ${ZELVARO_STAGE_DIR}/Plugins/Zelvaro/help)
add_custom_command(OUTPUT ${agent_help_link}
    COMMAND ${CMAKE_COMMAND} -E create_symlink Help ${agent_help_link}
    VERBATIM)
add_custom_target(zelvaro_stage_agent_help_link ALL DEPENDS ${agent_help_link})
install(CODE "file(CREATE_LINK Help \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/Plugins/Zelvaro/help\" SYMBOLIC)")
