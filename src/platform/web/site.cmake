# The browser build (included by src/CMakeLists.txt under Emscripten): the web backend, the game as
# vellorin.js + vellorin.wasm, and the static site around it in ${CMAKE_BINARY_DIR}/site:
#   index.html, vellorin.js, vellorin.wasm, vellorin.data (levels/ and data/ of the game folder),
#   music/Music1.opus ... (the MIDI files rendered by FluidSynth with the desktop's soundfont).
# The game folder's files come from a native build (VELLORIN_HOST_GAME_DIR): the generators are
# native programs and run there.
set(_web ${CMAKE_CURRENT_SOURCE_DIR}/platform/web)
set(_site ${CMAKE_BINARY_DIR}/site)
file(MAKE_DIRECTORY ${_site}/music)

vellorin_sources(_web_sources platform/web)
list(REMOVE_ITEM _web_sources ${_web}/text_canvas.cpp)
add_library(vellorin_platform_web STATIC ${_web_sources})
target_link_libraries(vellorin_platform_web PUBLIC vellorin_platform)
vellorin_warnings(vellorin_platform_web)

file(GLOB_RECURSE _game_files CONFIGURE_DEPENDS ${VELLORIN_HOST_GAME_DIR}/levels/* ${VELLORIN_HOST_GAME_DIR}/data/*)

add_executable(vellorin shell/main_web.cpp)
target_link_libraries(vellorin PRIVATE vellorin_game vellorin_platform_web)
set_target_properties(vellorin PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${_site} SUFFIX .js
                                          LINK_DEPENDS "${_web}/web_backend.js;${_game_files}")
# ASYNCIFY: the program's waits (the main loop and every modal loop inside it) give the browser its
# loop back. The stack it saves holds the nested loops of a menu, a message box and a chooser.
target_link_options(vellorin PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=262144 -sALLOW_MEMORY_GROWTH -sENVIRONMENT=web -sFORCE_FILESYSTEM
  -sEXIT_RUNTIME=0 "SHELL:--pre-js ${_web}/web_backend.js"
  "SHELL:--preload-file ${VELLORIN_HOST_GAME_DIR}/levels@/levels"
  "SHELL:--preload-file ${VELLORIN_HOST_GAME_DIR}/data@/data")
vellorin_warnings(vellorin)

add_custom_command(OUTPUT ${_site}/index.html
                   COMMAND ${CMAKE_COMMAND} -E copy ${_web}/index.html ${_site}/index.html
                   DEPENDS ${_web}/index.html)

# The recordings: one per MIDI file of the game folder.
find_program(VELLORIN_FLUIDSYNTH fluidsynth REQUIRED NO_CMAKE_FIND_ROOT_PATH)
find_program(VELLORIN_OPUSENC opusenc REQUIRED NO_CMAKE_FIND_ROOT_PATH)
file(GLOB _midi_files CONFIGURE_DEPENDS ${VELLORIN_HOST_GAME_DIR}/data/*.mid)
set(_recordings)
foreach(_mid IN LISTS _midi_files)
  get_filename_component(_name ${_mid} NAME_WE)
  set(_out ${_site}/music/${_name}.opus)
  add_custom_command(OUTPUT ${_out}
                     COMMAND ${_web}/render_recording.sh ${_mid} ${_out}
                     DEPENDS ${_mid} ${_web}/render_recording.sh
                     COMMENT "Recording ${_name}.opus")
  list(APPEND _recordings ${_out})
endforeach()

add_custom_target(site ALL DEPENDS vellorin ${_site}/index.html ${_recordings})

# vellorin-<version>-web.zip: the site, ready for any static file server.
set(_zip ${CMAKE_BINARY_DIR}/vellorin-${PROJECT_VERSION}-web.zip)
add_custom_target(web-zip
                  COMMAND ${CMAKE_COMMAND} -E rm -f ${_zip}
                  COMMAND ${CMAKE_COMMAND} -E tar cf ${_zip} --format=zip -- index.html vellorin.js vellorin.wasm
                          vellorin.data music
                  WORKING_DIRECTORY ${_site}
                  DEPENDS site
                  COMMENT "Packing ${_zip}")

# Figures (asserted nowhere): the site's download size and what an idle tab costs in Chromium.
add_custom_target(bench COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/bench/web_idle.py ${_site}
                  DEPENDS site VERBATIM USES_TERMINAL)
