# The stand-in's read-back suites built against the system's Direct3D 9, to hold our reading of
# its rules against another implementation (Wine's, in scripts/test-windows). Only the suites that
# go through the API alone (Create*, Set*, Draw*, GetRenderTargetData, LockRect); those that look
# inside the stand-in (its GL state, program cache, fault seam, memory counters) stay on Linux.
# GoogleTest is built from Debian's sources (googletest), with the toolchain of this build.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The capture tool's PNG writer serves the suites' QEV_D3D9_PNG pictures too.
set(d3d9_tests ${PROJECT_SOURCE_DIR}/tests/platform/d3d9)
add_executable(test_d3d9_windows
  ${d3d9_tests}/raster_test.cpp ${d3d9_tests}/shading_test.cpp ${d3d9_tests}/fixture.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/texture.cpp ${PROJECT_SOURCE_DIR}/tests/support/gpudevice.cpp
  ${PROJECT_SOURCE_DIR}/tests/windows/host.cpp)
target_include_directories(test_d3d9_windows PRIVATE ${PROJECT_SOURCE_DIR})
target_include_directories(test_d3d9_windows SYSTEM PRIVATE ${STB_INCLUDE_DIR})
target_link_libraries(test_d3d9_windows PRIVATE gtest gtest_main d3d9 user32)
