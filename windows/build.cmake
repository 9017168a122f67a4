# The Windows build: the demo's layers and the player over the real platform (the SDK headers and
# import libraries of the mingw-w64 toolchain; see toolchain-mingw64.cmake). The stand-ins are not
# built: the real <windows.h>, <d3d9.h> and <dshow.h> stand where they are on Linux, and the system
# libraries take the stand-ins' library names. Our own image loader (platform/d3dx) stands for
# the D3DX runtime, whose DLL a stock Windows lacks; windows/ supplies the few extras, the entry
# and the resources.
# <windows.h> would otherwise define min and max as macros.
add_compile_definitions(NOMINMAX)
# Only system DLLs at run time: the C and C++ runtimes and threads are linked in.
add_link_options(-static -static-libgcc -static-libstdc++)

set(windows_dir ${PROJECT_SOURCE_DIR}/windows)

add_library(qev_platform_core STATIC ${windows_dir}/extras.cpp)
target_include_directories(qev_platform_core PUBLIC ${windows_dir}/sdk ${PROJECT_SOURCE_DIR})
target_link_libraries(qev_platform_core PUBLIC user32 kernel32 shell32 ole32 uuid)
set(system_libraries_d3d9 d3d9)
set(system_libraries_win32 user32)
set(system_libraries_gdi gdi32)
set(system_libraries_media ole32 strmiids uuid)
set(system_libraries_dialog user32)
add_library(qev_platform INTERFACE)
foreach(part d3d9 win32 gdi media dialog)
  add_library(qev_platform_${part} INTERFACE)
  target_link_libraries(qev_platform_${part} INTERFACE qev_platform_core ${system_libraries_${part}})
  target_link_libraries(qev_platform INTERFACE qev_platform_${part})
endforeach()

# The image loader, decoding with Debian's header-only stb_image (libstb-dev), outside the
# toolchain's own tree; the capture tool's PNG writer comes from there too.
find_path(STB_INCLUDE_DIR stb_image.h PATHS /usr/include/stb NO_CMAKE_FIND_ROOT_PATH
          NO_DEFAULT_PATH REQUIRED)
find_package(Threads REQUIRED)
add_subdirectory(${PROJECT_SOURCE_DIR}/platform/d3dx ${CMAKE_BINARY_DIR}/platform/d3dx)
target_link_libraries(qev_platform INTERFACE qev_platform_d3dx)

foreach(folder ${QEV_LAYERS})
  add_subdirectory(${folder})
endforeach()

# The program: the player with the Windows entry in place of the Linux one, with the icon (107,
# written by scripts/build-windows from the Linux build's icon files) and the error dialog (101).
set(QEV_ICON_FILE "" CACHE FILEPATH "the program's icon as an .ico file")
configure_file(${QEV_ICON_FILE} ${CMAKE_CURRENT_BINARY_DIR}/qev.ico COPYONLY)
add_executable(qev WIN32 ${windows_dir}/winmain.cpp ${windows_dir}/qev.rc
               ${PROJECT_SOURCE_DIR}/resources/errordialog.rc)
target_link_libraries(qev PRIVATE qev_player)
set_property(SOURCE ${windows_dir}/qev.rc APPEND PROPERTY COMPILE_OPTIONS
             -I${CMAKE_CURRENT_BINARY_DIR})
set_property(SOURCE ${windows_dir}/qev.rc APPEND PROPERTY OBJECT_DEPENDS
             ${CMAKE_CURRENT_BINARY_DIR}/qev.ico)

# The capture tool (the Linux build's source, with host_windows.cpp); its PNG writer is stb's.
set(capture_dir ${PROJECT_SOURCE_DIR}/tools/capture)
set(capture_sources ${capture_dir}/capture.cpp ${capture_dir}/farm.cpp ${capture_dir}/growth.cpp
    ${capture_dir}/host_windows.cpp)
add_executable(qev-capture ${capture_sources})
target_include_directories(qev-capture SYSTEM PRIVATE ${STB_INCLUDE_DIR})
target_link_libraries(qev-capture PRIVATE qev_demo psapi)
# The data sits beside the program in the folder scripts/build-windows makes.
target_compile_definitions(qev-capture PRIVATE QEV_DATA_FROM_BIN="." QEV_VERSION="${PROJECT_VERSION}")

# For the tests only, not shipped: the same capture tool over the D3DX runtime's loader
# (runtimeloader.cpp), whose frames the tests hold against ours.
add_executable(qev-capture-runtime-loader ${capture_sources} ${windows_dir}/runtimeloader.cpp)
target_include_directories(qev-capture-runtime-loader SYSTEM PRIVATE ${STB_INCLUDE_DIR})
target_link_libraries(qev-capture-runtime-loader PRIVATE qev_demo psapi)
target_compile_definitions(qev-capture-runtime-loader PRIVATE QEV_DATA_FROM_BIN="."
                           QEV_VERSION="${PROJECT_VERSION}")

# The Direct3D 9 read-back suites for Wine's implementation (scripts/test-windows).
option(QEV_WINDOWS_TESTS "Build the Direct3D 9 read-back suites for Windows" OFF)
if(QEV_WINDOWS_TESTS)
  include(${windows_dir}/tests.cmake)
endif()
