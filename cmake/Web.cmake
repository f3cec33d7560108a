# The web build (emscripten, configured by scripts/web/build.sh): SDL2, Bullet and Dear ImGui come
# built for WebAssembly from EC_WEB_DEPS (scripts/web/env.sh makes them from Debian's source
# packages); the header-only libraries come from Debian's packages through a folder of links, never
# through /usr/include itself, which would pull in the host's C library. The targets defined here
# carry the names the native build gets from find_package and pkg-config, so the folders of src/
# list their dependencies once for both builds.

set(EC_WEB_DEPS "" CACHE PATH "The web build's libraries (build-web/deps, made by scripts/web/env.sh)")
if(NOT EXISTS "${EC_WEB_DEPS}/prefix/.built")
  message(FATAL_ERROR "EC_WEB_DEPS (${EC_WEB_DEPS}) holds no libraries built for the web; "
                      "configure through scripts/web/build.sh")
endif()
set(EC_WEB_PREFIX "${EC_WEB_DEPS}/prefix")
file(GLOB EC_WEB_IMGUI_SOURCE LIST_DIRECTORIES true "${EC_WEB_DEPS}/sources/imgui-*")
if(NOT EC_WEB_IMGUI_SOURCE)
  message(FATAL_ERROR "No Dear ImGui sources under ${EC_WEB_DEPS}/sources")
endif()
list(GET EC_WEB_IMGUI_SOURCE 0 EC_WEB_IMGUI_SOURCE)

# Threads everywhere: every object of a program with WebAssembly threads must be built with them.
# The solver's backtracking throws. Native WebAssembly exceptions (-fwasm-exceptions) would be
# faster, but with LLVM 14 they do not work together with threads (the landing pad's context is
# not thread-local: no exception is caught, on any thread), so exceptions are emulated through
# JavaScript; they cost only where a call may throw.
add_compile_options(-pthread -fexceptions)
add_link_options(-pthread -fexceptions)
# Our own headers for what LLVM 14's C++ library lacks (picked before the library's own).
include_directories(BEFORE SYSTEM "${PROJECT_SOURCE_DIR}/cmake/web/include")

# Debian's header-only libraries, each linked by its own folder name.
set(EC_WEB_HEADERS "${PROJECT_BINARY_DIR}/web-headers")
file(MAKE_DIRECTORY "${EC_WEB_HEADERS}")
foreach(entry nlohmann spdlog fmt CLI tiny_gltf.h stb)
  if(NOT EXISTS "${EC_WEB_HEADERS}/${entry}")
    file(CREATE_LINK "/usr/include/${entry}" "${EC_WEB_HEADERS}/${entry}" SYMBOLIC)
  endif()
endforeach()

function(ec_web_interface name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${EC_WEB_HEADERS}"
                                           INTERFACE_COMPILE_DEFINITIONS "${ARGN}")
endfunction()
ec_web_interface(nlohmann_json::nlohmann_json)
ec_web_interface(fmt::fmt FMT_HEADER_ONLY=1)
ec_web_interface(spdlog::spdlog SPDLOG_HEADER_ONLY SPDLOG_FMT_EXTERNAL FMT_HEADER_ONLY=1)
ec_web_interface(CLI11::CLI11)
find_package(Threads REQUIRED)

# The compiled halves of stb and tinygltf (natively Debian's shared libraries).
file(WRITE "${PROJECT_BINARY_DIR}/web-third-party.cpp"
     "#define STB_IMAGE_IMPLEMENTATION\n#define STB_IMAGE_WRITE_IMPLEMENTATION\n"
     "#define TINYGLTF_IMPLEMENTATION\n#include <tiny_gltf.h>\n")
add_library(ec_web_third_party STATIC "${PROJECT_BINARY_DIR}/web-third-party.cpp")
target_include_directories(ec_web_third_party SYSTEM PUBLIC "${EC_WEB_HEADERS}" "${EC_WEB_HEADERS}/stb")
target_compile_options(ec_web_third_party PRIVATE -w)
add_library(TinyGLTF::TinyGLTF ALIAS ec_web_third_party)

# SDL2 as built for the web, with its headers where <SDL.h> finds them.
add_library(SDL2::SDL2 STATIC IMPORTED GLOBAL)
set_target_properties(SDL2::SDL2 PROPERTIES IMPORTED_LOCATION "${EC_WEB_PREFIX}/lib/libSDL2.a"
                                            INTERFACE_INCLUDE_DIRECTORIES "${EC_WEB_PREFIX}/include/SDL2")
set(SDL2_FOUND TRUE)
set(SDL2_DIR "${PROJECT_BINARY_DIR}" CACHE PATH "" FORCE)
file(WRITE "${PROJECT_BINARY_DIR}/SDL2Config.cmake" "# SDL2::SDL2 is defined by cmake/Web.cmake\n")

# Dear ImGui from its source package, with the SDL backend (the GLES one is built by the renderer).
add_library(ec_web_imgui STATIC
  ${EC_WEB_IMGUI_SOURCE}/imgui.cpp ${EC_WEB_IMGUI_SOURCE}/imgui_draw.cpp
  ${EC_WEB_IMGUI_SOURCE}/imgui_tables.cpp ${EC_WEB_IMGUI_SOURCE}/imgui_widgets.cpp
  ${EC_WEB_IMGUI_SOURCE}/backends/imgui_impl_sdl.cpp)
target_include_directories(ec_web_imgui SYSTEM PUBLIC ${EC_WEB_IMGUI_SOURCE})
target_compile_options(ec_web_imgui PRIVATE -w)
target_link_libraries(ec_web_imgui PRIVATE SDL2::SDL2)

# What the folders of src/ ask pkg-config for: files of our own, in a folder of our own.
set(EC_WEB_PKGCONFIG "${PROJECT_BINARY_DIR}/web-pkgconfig")
set(EC_WEB_BULLET_LIBS "")
foreach(library BulletDynamics BulletCollision LinearMath)
  string(APPEND EC_WEB_BULLET_LIBS " ${EC_WEB_PREFIX}/lib/lib${library}.a")
endforeach()
file(WRITE "${EC_WEB_PKGCONFIG}/bullet.pc"
     "Name: bullet\nDescription: Bullet for the web\nVersion: 3.24\n"
     "Cflags: -I${EC_WEB_PREFIX}/include/bullet\nLibs:${EC_WEB_BULLET_LIBS}\n")
file(WRITE "${EC_WEB_PKGCONFIG}/stb.pc"
     "Name: stb\nDescription: stb headers\nVersion: 0\nCflags: -I${EC_WEB_HEADERS}/stb\nLibs:\n")
file(WRITE "${EC_WEB_PKGCONFIG}/imgui.pc"
     "Name: imgui\nDescription: Dear ImGui sources\nVersion: 1.86\nCflags: -I${EC_WEB_IMGUI_SOURCE}\nLibs:\n")
# OpenGL ES 3.0 is WebGL 2; its headers come with emscripten and the browser does the rest.
foreach(module egl glesv2)
  file(WRITE "${EC_WEB_PKGCONFIG}/${module}.pc"
       "Name: ${module}\nDescription: emscripten's own\nVersion: 3\nCflags:\nLibs:\n")
endforeach()
set(ENV{PKG_CONFIG_LIBDIR} "${EC_WEB_PKGCONFIG}")
set(ENV{PKG_CONFIG_PATH} "")
find_package(PkgConfig REQUIRED)
