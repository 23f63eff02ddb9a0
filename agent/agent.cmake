# The agent's window (agent/window/ -> zelvaro_agent_ui, which the GUI tests link) and
# the program ZelvaroAgent (agent/app/), built into the staged player tree with its
# help page.
file(GLOB agent_ui_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/window/*.cpp)
add_library(zelvaro_agent_ui STATIC ${agent_ui_sources})
target_link_libraries(zelvaro_agent_ui PUBLIC zelvaro_agent_net zelvaro_shared_qt Qt6::Widgets)

set(agent_stage_dir ${ZELVARO_STAGE_DIR}/Plugins/Zelvaro)
add_executable(ZelvaroAgent ${CMAKE_CURRENT_SOURCE_DIR}/app/main.cpp)
target_link_libraries(ZelvaroAgent PRIVATE zelvaro_agent_ui)
set_target_properties(ZelvaroAgent PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${agent_stage_dir})

# The help page lives in "Help"; "help" names the same folder, for the links that
# spell it so on this case-sensitive file system.
add_custom_command(TARGET ZelvaroAgent POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${agent_stage_dir}/Help
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_CURRENT_SOURCE_DIR}/help/agent.htm
            ${agent_stage_dir}/Help/agent.htm
    COMMAND ${CMAKE_COMMAND} -E create_symlink Help ${agent_stage_dir}/help
    VERBATIM)

install(TARGETS ZelvaroAgent RUNTIME DESTINATION Plugins/Zelvaro)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/help/agent.htm DESTINATION Plugins/Zelvaro/Help)
install(CODE "file(CREATE_LINK Help \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/Plugins/Zelvaro/help\" SYMBOLIC)")
