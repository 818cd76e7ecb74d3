# The browser build (included by src/CMakeLists.txt under Emscripten): the web backend, the game as
# vellorin.js + vellorin.wasm, and the static site around it in ${CMAKE_BINARY_DIR}/site:
#   index.html, vellorin.js, vellorin.wasm, vellorin.data (levels/ and data/ of the game folder),
#   music/Music1.opus ... (the MIDI files rendered by FluidSynth with the desktop's soundfont),
#   manifest.webmanifest and icons/ (painted by the native vellorin-art) to install it, and sw.js, the
#   service worker that keeps it for offline play.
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
add_custom_command(OUTPUT ${_site}/manifest.webmanifest
                   COMMAND ${CMAKE_COMMAND} -E copy ${_web}/manifest.webmanifest ${_site}/manifest.webmanifest
                   DEPENDS ${_web}/manifest.webmanifest)

# The icons of the installed game: the game's icon (assets/art/icon.txt) painted by the native art
# tool at the sizes a browser and a home screen ask for.
set(VELLORIN_HOST_TOOLS_DIR "${VELLORIN_HOST_GAME_DIR}/../tools" CACHE PATH "The native build's tools (vellorin-art)")
set(_icon_sizes 32 180 192 512)
set(_icons ${_site}/icons/scalable/vellorin.svg)
foreach(_size IN LISTS _icon_sizes)
  list(APPEND _icons ${_site}/icons/${_size}x${_size}/vellorin.png)
endforeach()
add_custom_command(OUTPUT ${_icons}
                   COMMAND ${VELLORIN_HOST_TOOLS_DIR}/vellorin-art icon ${CMAKE_SOURCE_DIR}/assets/art ${_site}/icons ${_icon_sizes}
                   DEPENDS ${CMAKE_SOURCE_DIR}/assets/art/icon.txt ${CMAKE_SOURCE_DIR}/assets/art/palette.txt
                   COMMENT "Painting the site's icons")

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

# The service worker, last: its cache's name is a digest of everything above.
set(_core index.html vellorin.js vellorin.wasm vellorin.data manifest.webmanifest)
foreach(_icon IN LISTS _icons)
  file(RELATIVE_PATH _rel ${_site} ${_icon})
  list(APPEND _core ${_rel})
endforeach()
string(REPLACE ";" "\\;" _core_arg "${_core}")
add_custom_command(OUTPUT ${_site}/sw.js
                   COMMAND ${CMAKE_COMMAND} -DSITE=${_site} -DTEMPLATE=${_web}/service_worker.js
                           -DVERSION=${PROJECT_VERSION} "-DCORE=${_core_arg}" -P ${_web}/service_worker.cmake
                   DEPENDS vellorin ${_site}/index.html ${_site}/manifest.webmanifest ${_icons} ${_recordings}
                           ${_web}/service_worker.js ${_web}/service_worker.cmake ${_site}/vellorin.js
                   COMMENT "Writing the service worker")

add_custom_target(site ALL DEPENDS vellorin ${_site}/index.html ${_site}/manifest.webmanifest ${_icons}
                                   ${_recordings} ${_site}/sw.js)

# vellorin-<version>-web.zip: the site, ready for any static file server.
set(_zip ${CMAKE_BINARY_DIR}/vellorin-${PROJECT_VERSION}-web.zip)
add_custom_target(web-zip
                  COMMAND ${CMAKE_COMMAND} -E rm -f ${_zip}
                  COMMAND ${CMAKE_COMMAND} -E tar cf ${_zip} --format=zip -- index.html vellorin.js vellorin.wasm
                          vellorin.data music manifest.webmanifest icons sw.js
                  WORKING_DIRECTORY ${_site}
                  DEPENDS site
                  COMMENT "Packing ${_zip}")

# Figures (asserted nowhere): the site's download size and what an idle tab costs in Chromium; the
# first load on a phone, installability and a Lighthouse report (when npm's lighthouse is there).
add_custom_target(bench COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/bench/web_idle.py ${_site}
                        COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/bench/web_mobile.py ${_site} ${CMAKE_BINARY_DIR}/bench
                  DEPENDS site VERBATIM USES_TERMINAL)
