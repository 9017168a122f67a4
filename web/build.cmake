# The web build (scripts/build-web): the demo's layers and the Linux stand-ins, compiled to
# WebAssembly with emscripten and drawn with WebGL2. The libraries come from QEV_WEB_LIBS
# (web/build-libs builds them from Debian's sources); each stand-in's folder takes the page's
# file where a concern differs in a page; the program's entry is web/main.cpp (player/), and the
# page is web/index.html.
set(QEV_WEB_LIBS "" CACHE PATH "prefix of the libraries built by web/build-libs")
set(QEV_WEB_DATA "" CACHE PATH "folder whose files the page's file system holds at /")
if(NOT EXISTS ${QEV_WEB_LIBS}/lib/libSDL2.a)
  message(FATAL_ERROR "QEV_WEB_LIBS=${QEV_WEB_LIBS} holds no libraries: run scripts/build-web")
endif()

# The program ends and fails through C++ exceptions: caught ones are turned on everywhere.
add_compile_options(-fexceptions "SHELL:-include ${PROJECT_SOURCE_DIR}/web/toolchain/cxx20.h")
add_link_options(-fexceptions)

# The libraries by full path: emscripten's -l names turn on its own ports, which download.
set(libs ${QEV_WEB_LIBS}/lib)
function(qev_web_library name)
  add_library(PkgConfig::${name} INTERFACE IMPORTED)
  target_include_directories(PkgConfig::${name} INTERFACE ${QEV_WEB_LIBS}/include
                             ${QEV_WEB_LIBS}/include/SDL2 ${QEV_WEB_LIBS}/include/freetype2)
  target_link_libraries(PkgConfig::${name} INTERFACE ${ARGN})
endfunction()
qev_web_library(SDL2 ${libs}/libSDL2.a)
qev_web_library(SDL2_IMAGE ${libs}/libSDL2_image.a)
qev_web_library(SDL2_MIXER ${libs}/libSDL2_mixer.a)
qev_web_library(LIBPNG ${libs}/libpng16.a ${libs}/libz.a)
qev_web_library(FREETYPE ${libs}/libfreetype.a)
# Not in a page: GL comes with emscripten, fonts are shipped (fontmatch_web.cpp), the mixer
# decodes MP3 itself.
foreach(name EPOXY FONTCONFIG MPG123 LIBJPEG X11)
  qev_web_library(${name})
endforeach()
# A page is built without threads: the image loader then decodes each image when it is loaded
# (platform/d3dx/imageprefetch.cpp).
add_library(Threads::Threads INTERFACE IMPORTED)

foreach(folder platform ${QEV_LAYERS})
  add_subdirectory(${folder})
endforeach()

# The program: the page's entry (the player around the demo, as on Linux), and the data packed
# into qev.data beside it.
set(web_dir ${PROJECT_SOURCE_DIR}/web)
target_link_options(qev PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  # The demo's loop stays as it is: its sleeps hand control to the browser (kernel.cpp).
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  # The platform tells a resource number from a name by its value, below 0x10000 where no
  # program data lies: none of the page's lies there either.
  -sGLOBAL_BASE=65536
  -sALLOW_MEMORY_GROWTH -sINITIAL_MEMORY=64MB
  -sEXIT_RUNTIME
  # SDL's audio calls these from its JavaScript; emscripten's own build of SDL would ask for them.
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${web_dir}/toolchain/sdl-audio-functions.json
  "-sEXPORTED_RUNTIME_METHODS=[\"FS\",\"callMain\"]"
  --preload-file ${QEV_WEB_DATA}@/)
set_property(TARGET qev PROPERTY SUFFIX .js)
set_property(TARGET qev APPEND PROPERTY LINK_DEPENDS ${QEV_WEB_DATA})
