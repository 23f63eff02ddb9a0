# Demo material for the staged folder, made at build time by our own synthesizer and
# LAME: three MP3s in demo/, the playlist demo/demo.m3u, and the lyric file of the song
# whose lyrics live in the lyrics folder.
if(NOT ZELVARO_QT)
    return()
endif()
add_executable(zelvaro_demo_synth ${CMAKE_CURRENT_LIST_DIR}/demo_synth.cpp)
target_link_libraries(zelvaro_demo_synth PRIVATE PkgConfig::TAGLIB)

find_program(ZELVARO_LAME lame)
if(NOT ZELVARO_LAME)
    message(WARNING "lame not found: the stage gets no demo music (bash scripts/setup installs it)")
    return()
endif()

set(demo_songs "01 Paper Lanterns.mp3" "02 Night Tram.mp3" "03 Copper Wire.mp3")
set(demo_outputs ${ZELVARO_STAGE_DIR}/demo/demo.m3u)
foreach(song IN LISTS demo_songs)
    list(APPEND demo_outputs "${ZELVARO_STAGE_DIR}/demo/${song}")
endforeach()
set(demo_lrc "${ZELVARO_STAGE_DIR}/Plugins/Zelvaro/lyrics/Zelvaro Demo Band - Paper Lanterns.lrc")
list(APPEND demo_outputs "${demo_lrc}")

add_custom_command(OUTPUT ${demo_outputs}
    COMMAND zelvaro_demo_synth ${ZELVARO_LAME} ${ZELVARO_STAGE_DIR}
    DEPENDS zelvaro_demo_synth
    COMMENT "Making the demo music"
    VERBATIM)
add_custom_target(zelvaro_demo ALL DEPENDS ${demo_outputs})

list(REMOVE_ITEM demo_outputs "${demo_lrc}")
install(FILES ${demo_outputs} DESTINATION demo)
install(FILES "${demo_lrc}" DESTINATION Plugins/Zelvaro/lyrics)
