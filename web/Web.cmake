# The browser build (emcmake): the engine, the game and the app's web loop over the devices in
# src/devices/web, linked into shunt.js + shunt.wasm + shunt.data, next to the page in web/.
# Debian's emscripten finds none of the system's CMake packages and must never see
# /usr/include whole (glibc's headers would shadow its own): the header-only libraries come in
# through a folder of links.
set(SHUNT_WEB_INCLUDE ${CMAKE_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${SHUNT_WEB_INCLUDE})
foreach(lib nlohmann glm fmt spdlog stb)
  if(NOT EXISTS /usr/include/${lib})
    message(FATAL_ERROR "web build: /usr/include/${lib} is missing (scripts/setup installs it)")
  endif()
  file(CREATE_LINK /usr/include/${lib} ${SHUNT_WEB_INCLUDE}/${lib} SYMBOLIC)
endforeach()

add_library(shunt_web_flags INTERFACE)
target_include_directories(shunt_web_flags SYSTEM INTERFACE ${CMAKE_SOURCE_DIR}/src/devices/web/shim ${SHUNT_WEB_INCLUDE})
target_compile_definitions(shunt_web_flags INTERFACE FMT_HEADER_ONLY SHUNT_VERSION="${PROJECT_VERSION}")
# Exceptions are caught (the input script and the JSON parser throw). No -mtail-call: the
# routines need none (their await_suspend returns void), and with it this clang's optimised
# code corrupts memory (settings keys, and a game that drifts from the native one).
target_compile_options(shunt_web_flags INTERFACE -fwasm-exceptions -Wno-deprecated-experimental-coroutine
                       -Wno-potentially-evaluated-expression)  # typeid(*ptr) on purpose
target_link_options(shunt_web_flags INTERFACE -fwasm-exceptions)
target_link_libraries(shunt_warnings INTERFACE shunt_web_flags)

file(GLOB_RECURSE ENGINE_SOURCES CONFIGURE_DEPENDS src/platform/*.cpp)
file(GLOB_RECURSE GAME_SOURCES CONFIGURE_DEPENDS
     src/board/*.cpp src/pieces/*.cpp src/input/*.cpp src/screens/*.cpp src/services/*.cpp src/scenes/*.cpp)
file(GLOB_RECURSE DEVICE_SOURCES CONFIGURE_DEPENDS
     src/devices/headless/*.cpp src/devices/local/*.cpp src/devices/gl/*.cpp src/devices/sound/*.cpp
     src/devices/web/*.cpp)
# The online leaderboard's service is shared; its network side is the page's fetch
# (devices/online/WebLeaderboardClient.cpp) in place of cpp-httplib.
list(APPEND DEVICE_SOURCES src/devices/online/OnlineGamesService.cpp src/devices/online/LeaderboardUrl.cpp
     src/devices/online/WebLeaderboardClient.cpp)
# The desktop's own app services (network interfaces, xdg-open) have the browser's in their place.
list(REMOVE_ITEM DEVICE_SOURCES ${CMAKE_SOURCE_DIR}/src/devices/local/DesktopAppServices.cpp)
set(APP_SOURCES src/app/AutoPlayer.cpp src/app/FrameLoop.cpp src/app/ReplayPlayer.cpp src/app/ReplayRecorder.cpp src/app/ReplayHeaderSetup.cpp src/app/TappedAppServices.cpp
    src/app/WebApp.cpp src/app/WebMain.cpp src/app/WebQuery.cpp)

add_executable(shunt ${ENGINE_SOURCES} ${GAME_SOURCES} ${DEVICE_SOURCES} ${APP_SOURCES})
target_include_directories(shunt PRIVATE src)
target_link_libraries(shunt PRIVATE shunt_warnings)
set_target_properties(shunt PROPERTIES SUFFIX ".js")

# The fonts, cut down to the characters the game writes (fonttools), else whole.
set(SHUNT_WEB_FONTS ${CMAKE_BINARY_DIR}/fonts)
set(SHUNT_FONT_DIR /usr/share/fonts/truetype/dejavu)
add_custom_command(
  OUTPUT ${SHUNT_WEB_FONTS}/DejaVuSans.ttf ${SHUNT_WEB_FONTS}/DejaVuSans-Bold.ttf
  COMMAND ${CMAKE_SOURCE_DIR}/web/subset-fonts ${SHUNT_FONT_DIR} ${SHUNT_WEB_FONTS}
  DEPENDS ${CMAKE_SOURCE_DIR}/web/subset-fonts
  COMMENT "Fonts for the page")
add_custom_target(shunt_web_fonts DEPENDS ${SHUNT_WEB_FONTS}/DejaVuSans.ttf ${SHUNT_WEB_FONTS}/DejaVuSans-Bold.ttf)
add_dependencies(shunt shunt_web_fonts)

target_link_options(shunt PRIVATE
  -sENVIRONMENT=web
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1
  -sEXIT_RUNTIME=0
  -sEXPORTED_RUNTIME_METHODS=[FS]
  -lidbfs.js
  "SHELL:--preload-file ${SHUNT_WEB_FONTS}@/fonts")
set_property(TARGET shunt APPEND PROPERTY LINK_DEPENDS ${SHUNT_WEB_FONTS}/DejaVuSans.ttf)

# The page and what makes it an installable, offline app.
foreach(asset index.html sw.js manifest.webmanifest)
  configure_file(${CMAKE_SOURCE_DIR}/web/${asset} ${CMAKE_BINARY_DIR}/${asset} COPYONLY)
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/data/io.shunt.Shunt.svg ${CMAKE_BINARY_DIR}/icon.svg COPYONLY)
