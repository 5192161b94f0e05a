# Every library comes from Debian; see scripts/install-deps.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS thread filesystem system)

pkg_check_modules(CRYPTOPP REQUIRED IMPORTED_TARGET libcrypto++)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(GLEW REQUIRED IMPORTED_TARGET glew)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
# Patterns from outside documents and servers run on RE2's linear-time
# matcher (core/utils/UntrustedRegex); only the system's code links it.
pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET
  libavformat libavcodec libavutil libswscale libswresample)

pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(GUMBO REQUIRED IMPORTED_TARGET gumbo)
# The HTML parse reads gumbo's private state and error records as 0.10.1 lays
# them out (src/platform/shim/html/GumboArena.cc): another release may lay
# them out otherwise.
set(TESVARA_GUMBO_VERSION 0.10.1)
if(NOT GUMBO_VERSION VERSION_EQUAL TESVARA_GUMBO_VERSION)
  message(FATAL_ERROR "gumbo ${GUMBO_VERSION} was found, but the HTML parse reads the private state of "
    "gumbo ${TESVARA_GUMBO_VERSION} only (Debian 12's libgumbo-dev); install that version "
    "(scripts/install-deps) or point PKG_CONFIG_PATH at it.")
endif()
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(IMAGES REQUIRED IMPORTED_TARGET libjpeg libpng libtiff-4 libwebp)
find_library(GIF_LIBRARY gif REQUIRED)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11 xrandr xext)
pkg_check_modules(OPENGL REQUIRED IMPORTED_TARGET gl)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
# Only to keep ALSA's own error lines off the terminal.
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
pkg_check_modules(MSPACK REQUIRED IMPORTED_TARGET libmspack)
# Loopback servers of the tests and benchmarks only.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
# The tests' TLS server makes its certificate with OpenSSL.
pkg_check_modules(OPENSSL REQUIRED IMPORTED_TARGET openssl)

# The system's own dependencies.
add_library(tesvara_deps INTERFACE)
target_link_libraries(tesvara_deps INTERFACE
  Boost::boost Boost::thread Boost::filesystem Boost::system
  PkgConfig::SQLITE3 PkgConfig::ZLIB PkgConfig::FREETYPE Threads::Threads ${CMAKE_DL_LIBS})
target_include_directories(tesvara_deps INTERFACE ${CRYPTOPP_INCLUDE_DIRS} ${GLEW_INCLUDE_DIRS})
target_compile_options(tesvara_deps INTERFACE ${CRYPTOPP_CFLAGS_OTHER} ${GLEW_CFLAGS_OTHER})
# The module links Crypto++ and GLEW from their archives: as shared libraries
# their tens of thousands of symbol bindings were most of the module's load,
# and the few parts it calls bind inside it. The tests and tools link the
# shared libraries (tesvara_linked_deps).
find_library(CRYPTOPP_ARCHIVE NAMES libcrypto++.a REQUIRED)
find_library(GLEW_ARCHIVE NAMES libGLEW.a REQUIRED)
add_library(tesvara_linked_deps INTERFACE)
target_link_libraries(tesvara_linked_deps INTERFACE PkgConfig::CRYPTOPP PkgConfig::GLEW)
add_library(tesvara_archived_deps INTERFACE)
target_link_libraries(tesvara_archived_deps INTERFACE ${CRYPTOPP_ARCHIVE} ${GLEW_ARCHIVE} PkgConfig::OPENGL)
# The video libraries are loaded where a video first needs them
# (render/AVLibrary): only their headers take part in the build.
target_include_directories(tesvara_deps INTERFACE ${FFMPEG_INCLUDE_DIRS})
target_compile_options(tesvara_deps INTERFACE ${FFMPEG_CFLAGS_OTHER})
target_compile_definitions(tesvara_deps INTERFACE
  BOOST_BIND_GLOBAL_PLACEHOLDERS BOOST_FILESYSTEM_NO_DEPRECATED)

# The stand-in layer's libraries.
add_library(tesvara_shim_deps INTERFACE)
target_link_libraries(tesvara_shim_deps INTERFACE
  PkgConfig::CURL PkgConfig::GUMBO PkgConfig::LIBXML2 PkgConfig::IMAGES ${GIF_LIBRARY}
  PkgConfig::X11 PkgConfig::OPENGL PkgConfig::MSPACK
  Threads::Threads ${CMAKE_DL_LIBS})
# SDL and ALSA are loaded with the first sound device (shim/sound): only
# their headers take part in the build.
target_include_directories(tesvara_shim_deps INTERFACE ${SDL2_INCLUDE_DIRS} ${ALSA_INCLUDE_DIRS})
target_compile_options(tesvara_shim_deps INTERFACE ${SDL2_CFLAGS_OTHER} ${ALSA_CFLAGS_OTHER})
