# GoogleTest for the tests: the build machine's own (libgtest-dev, libgmock-dev), or for a
# cross build (Windows, aarch64) compiled from Debian's source package (googletest) with the
# cross compiler, since the packaged libraries are the build machine's. Include it before the
# warning flags: GoogleTest's own code is not held to them. Either way the targets are
# GTest::gtest, GTest::gtest_main and GTest::gmock.
if(CMAKE_CROSSCOMPILING)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/third_party/googletest
                     EXCLUDE_FROM_ALL)
else()
    find_package(GTest REQUIRED)
endif()
