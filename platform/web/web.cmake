# The browser build (emscripten): the engine, the subsystems, the game and the web back end,
# linked into slimetoys.js + slimetoys.wasm + slimetoys.data beside the page. The libraries come
# from scripts/web_deps.sh (Debian's sources compiled for the browser) under SLIMETOYS_WEB_DEPS.
# Desktop-only parts (the SDL2 window, EGL offscreen pictures, the tests and benchmarks) are not
# part of this build.
set(SLIMETOYS_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH
    "Install prefix of the libraries compiled for the browser")
option(SLIMETOYS_WEB_SIMD "Compile for wasm SIMD (the soft body's loops use it)" ON)
set(SLIMETOYS_FONT_FILE "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc" CACHE FILEPATH
    "The font the page's letters are cut from (read at the same path in the browser)")
# Debian's own Python, with fontTools and brotli (python3-fonttools, python3-brotli).
set(SLIMETOYS_PYTHON "/usr/bin/python3" CACHE FILEPATH "Python with fontTools and brotli")

# Debian's emscripten runs its JavaScript tools with node and finds their modules (acorn) only
# through NODE_PATH: set for every link, so a plain `cmake --build` works too.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

set(deps "${SLIMETOYS_WEB_DEPS}")
foreach(lib z png16 freetype BulletDynamics BulletCollision LinearMath webpdecoder)
  if(NOT EXISTS "${deps}/lib/lib${lib}.a")
    message(FATAL_ERROR "${deps}/lib/lib${lib}.a is missing: run scripts/web_deps.sh first")
  endif()
endforeach()
add_library(web_deps INTERFACE)
# <coroutine> for emscripten's older C++ library (see compat/coroutine).
target_include_directories(web_deps SYSTEM BEFORE INTERFACE "${CMAKE_SOURCE_DIR}/platform/web/compat")
target_include_directories(web_deps SYSTEM INTERFACE "${deps}/include" "${deps}/include/bullet"
                                                     "${deps}/include/freetype2")
target_link_libraries(web_deps INTERFACE "${deps}/lib/libfreetype.a" "${deps}/lib/libpng16.a"
  "${deps}/lib/libz.a" "${deps}/lib/libBulletDynamics.a" "${deps}/lib/libBulletCollision.a"
  "${deps}/lib/libLinearMath.a")
# The downloads decode pictures as natively: libpng (above), libjpeg-turbo and libwebp's decoder.
target_link_libraries(web_deps INTERFACE "${deps}/lib/libjpeg.a" "${deps}/lib/libwebpdecoder.a")

set(web_flags "")
if(SLIMETOYS_WEB_SIMD)
  list(APPEND web_flags -msimd128)
endif()

function(slimetoys_web_library name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${name}/*.cpp)
  # Not in the browser build: EGL offscreen pictures, and the downloads' libcurl transport
  # (engine/net/downloads_web.cpp is the browser's).
  list(FILTER srcs EXCLUDE REGEX ".*/(offscreen_renderer|downloads)\\.cpp$")
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${SLIMETOYS_WARNINGS} ${web_flags})
endfunction()

slimetoys_web_library(engine)
target_link_libraries(engine PUBLIC web_deps)
# The downloads' transport in the browser: its JavaScript side, with every program of the engine.
target_link_options(engine INTERFACE
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/engine/net/downloads_web.js")
foreach(sub ${SLIMETOYS_SUBSYSTEMS})
  slimetoys_web_library(${sub})
endforeach()
slimetoys_link_subsystems()
target_compile_options(slime PRIVATE -fno-math-errno -fno-trapping-math)
# Of the development tools, the one the game carries: the text collection (the identity
# rewriter is a native program of its own).
add_library(tools STATIC ${CMAKE_SOURCE_DIR}/tools/file_manager.cpp)
target_include_directories(tools PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(tools PRIVATE ${SLIMETOYS_WARNINGS} ${web_flags})
target_link_libraries(tools PUBLIC engine)

file(GLOB_RECURSE game_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/game/*.cpp)
# The entries of programs: the game's, and the page's worker program's.
list(FILTER game_srcs EXCLUDE REGEX ".*/(main|worker_main|page_icons_main)\\.cpp$")
add_library(game STATIC ${game_srcs})
target_include_directories(game PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(game PRIVATE ${SLIMETOYS_WARNINGS} ${web_flags})
target_link_libraries(game PUBLIC engine ${SLIMETOYS_SUBSYSTEMS} tools)

# The platform layer (engine only): the frame driver, the recording host, the headless runner's
# parts the page shares (options, script player, trace; not the runner's own loop, which draws
# offscreen through EGL) and the web back end.
file(GLOB_RECURSE platform_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/driver/*.cpp
     ${CMAKE_SOURCE_DIR}/platform/host/*.cpp ${CMAKE_SOURCE_DIR}/platform/headless/*.cpp
     ${CMAKE_SOURCE_DIR}/platform/web/*.cpp)
list(FILTER platform_srcs EXCLUDE REGEX ".*/headless/runner\\.cpp$")
# The desktop's simulated host (drawn in the window, with its loopback picture server) is not
# the page's: the page has its own (web_host.cpp).
list(FILTER platform_srcs EXCLUDE REGEX ".*/host/(desktop_host|ad_picture_server)\\.cpp$")
# The page's server is a native program (the release build makes it); the page's build tools
# are programs of their own (below).
list(FILTER platform_srcs EXCLUDE REGEX ".*/web/(server|tools)/.*")
add_library(platform_web STATIC ${platform_srcs})
target_include_directories(platform_web PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(platform_web PRIVATE ${SLIMETOYS_WARNINGS} ${web_flags})
target_link_libraries(platform_web PUBLIC engine)

# The page's letters, cut from the font to those the game's texts use: the Latin ones (with the
# few Chinese ones every page draws) packed into the data; all of them in slimetoys_cjk.ttf
# beside the page, fetched only by a page whose region shows Chinese.
file(GLOB_RECURSE text_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/game/*.cpp
     ${CMAKE_SOURCE_DIR}/game/*.h ${CMAKE_SOURCE_DIR}/language/*.cpp
     ${CMAKE_SOURCE_DIR}/language/*.h ${CMAKE_SOURCE_DIR}/platform/host/*.cpp
     ${CMAKE_SOURCE_DIR}/platform/host/*.h)
set(latin_font ${CMAKE_BINARY_DIR}/fonts/wqy-microhei-latin.ttf)
set(cjk_font ${CMAKE_BINARY_DIR}/slimetoys_cjk.ttf)
add_custom_command(OUTPUT ${latin_font} ${cjk_font}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fonts
  COMMAND ${SLIMETOYS_PYTHON} ${CMAKE_SOURCE_DIR}/platform/web/tools/subset_fonts.py
          ${SLIMETOYS_FONT_FILE} ${latin_font} ${cjk_font} ${text_srcs}
  DEPENDS ${CMAKE_SOURCE_DIR}/platform/web/tools/subset_fonts.py ${SLIMETOYS_FONT_FILE} ${text_srcs}
  COMMENT "Cutting the page's letters from the font")
add_custom_target(web_fonts DEPENDS ${latin_font} ${cjk_font})

# The home-screen icons, painted by the game's picture code at build time (run by node).
add_executable(page_icons ${CMAKE_SOURCE_DIR}/game/page_icons_main.cpp)
target_compile_options(page_icons PRIVATE ${SLIMETOYS_WARNINGS} ${web_flags})
target_link_libraries(page_icons PRIVATE game)
target_link_options(page_icons PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0
                    -sALLOW_MEMORY_GROWTH=1
                    -sEXIT_RUNTIME=1)

add_executable(slimetoys ${CMAKE_SOURCE_DIR}/game/main.cpp)
add_dependencies(slimetoys web_fonts page_icons)
target_compile_options(slimetoys PRIVATE ${SLIMETOYS_WARNINGS} ${web_flags})
target_link_libraries(slimetoys PRIVATE platform_web game)
set(web_dir ${CMAKE_SOURCE_DIR}/platform/web)
file(GLOB raw_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/game/raw/*)
set_target_properties(slimetoys PROPERTIES LINK_DEPENDS
  "${web_dir}/slimetoys_lib.js;${web_dir}/slimetoys_pre.js;${web_dir}/index.html;${web_dir}/sw.js;${web_dir}/tools/finish_page.py;${raw_files};${CMAKE_SOURCE_DIR}/engine/net/downloads_web.js;${latin_font}")
target_link_options(slimetoys PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sEXPORTED_RUNTIME_METHODS=FS,callMain,ccall -sEXIT_RUNTIME=0
  -sENVIRONMENT=web -sFILESYSTEM=1
  --js-library ${web_dir}/slimetoys_lib.js --pre-js ${web_dir}/slimetoys_pre.js
  "--preload-file=${latin_font}@/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
  # The game's raw files (pictures read by path), where the page's downloads look for them.
  "--preload-file=${CMAKE_SOURCE_DIR}/game/raw@/raw")
# The page itself beside the program: its icons, its words, manifests and service worker, the
# list of its files and their compressed copies (platform/web/tools/finish_page.py).
add_custom_command(TARGET slimetoys POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs node $<TARGET_FILE:page_icons>
          $<TARGET_FILE_DIR:slimetoys>
  COMMAND ${SLIMETOYS_PYTHON} ${web_dir}/tools/finish_page.py $<TARGET_FILE_DIR:slimetoys>
          ${CMAKE_SOURCE_DIR})

# The page's worker program, slimetoys_worker.js + slimetoys_worker.wasm beside the page: the
# game's named tasks (game/sound/ambient_tasks.cpp and what they call) run in a Web Worker, so
# that making the mixer's loops and pictures, and decoding the downloaded pictures, costs the
# page's frames nothing. Compiled from the same sources with the same flags as the game's
# copies, so both give the same bytes. No threads and no shared memory: the page talks to it with messages
# (emscripten_call_worker).
add_executable(slimetoys_worker ${CMAKE_SOURCE_DIR}/game/worker_main.cpp
  ${CMAKE_SOURCE_DIR}/game/sound/ambient_tasks.cpp ${CMAKE_SOURCE_DIR}/game/sound/ambient_loops.cpp
  ${CMAKE_SOURCE_DIR}/game/sound/synth.cpp ${CMAKE_SOURCE_DIR}/game/sound/ambient_pictures.cpp
  ${CMAKE_SOURCE_DIR}/engine/render/picture_decode.cpp)
target_include_directories(slimetoys_worker PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(slimetoys_worker PRIVATE ${SLIMETOYS_WARNINGS} ${web_flags})
target_link_libraries(slimetoys_worker PRIVATE web_deps)
target_link_options(slimetoys_worker PRIVATE -sBUILD_AS_WORKER=1 -sENVIRONMENT=worker
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=32MB -sFILESYSTEM=0)
# The page starts it: built with the page.
add_dependencies(slimetoys slimetoys_worker)

# The soft-body benchmark, the same program as bench/slime_bench.cpp natively, in a page of its
# own (bench.html prints Google Benchmark's table; ?filter=REGEX picks cases), to set the page's
# figures beside the native ones.
if(EXISTS "${deps}/lib/libbenchmark.a")
  add_executable(bench_slime_bench ${CMAKE_SOURCE_DIR}/bench/slime_bench.cpp)
  set_target_properties(bench_slime_bench PROPERTIES LINK_DEPENDS ${web_dir}/bench.html)
  target_include_directories(bench_slime_bench PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(bench_slime_bench PRIVATE ${web_flags})
  target_link_libraries(bench_slime_bench PRIVATE game "${deps}/lib/libbenchmark.a")
  target_link_options(bench_slime_bench PRIVATE -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=128MB
                      -sENVIRONMENT=web -sEXIT_RUNTIME=1)
  # The same without wasm SIMD in the soft body's own code (its sources compiled again), to see
  # what SIMD gives: bench.html?scalar=1.
  file(GLOB slime_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/slime/*.cpp)
  add_executable(bench_slime_bench_scalar ${CMAKE_SOURCE_DIR}/bench/slime_bench.cpp ${slime_srcs})
  target_include_directories(bench_slime_bench_scalar PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(bench_slime_bench_scalar PRIVATE -fno-math-errno -fno-trapping-math)
  target_link_libraries(bench_slime_bench_scalar PRIVATE game "${deps}/lib/libbenchmark.a")
  target_link_options(bench_slime_bench_scalar PRIVATE -sALLOW_MEMORY_GROWTH=1
                      -sINITIAL_MEMORY=128MB -sENVIRONMENT=web -sEXIT_RUNTIME=1)
  add_custom_command(TARGET bench_slime_bench POST_BUILD COMMAND ${CMAKE_COMMAND} -E copy
                     ${web_dir}/bench.html $<TARGET_FILE_DIR:bench_slime_bench>/bench.html)
endif()
