# Steps on the finished antena.exe: the drawing beside it, as the zip holds it, and the exe's
# version resource and icon.
add_custom_command(TARGET antena POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/assets/antena1.cdr
            $<TARGET_FILE_DIR:antena>/antena1.cdr)
include(${CMAKE_SOURCE_DIR}/windows/exe_resources.cmake)
# The entry point is wmain: the arguments in UTF-16, as typed.
target_link_options(antena PRIVATE -municode)
