# What a user installs beside the program (the man page, the shell completions, the
# copyright, the README and examples), and the Debian package of it all:
# cmake --build build --target package.

find_program(ANTENA_GZIP gzip)
set(packaging_dir ${CMAKE_SOURCE_DIR}/packaging)
set(gzipped)
# Compressed as Debian wants them: best compression, no name or time inside; in
# /usr/share/doc every file over 4 kB but the copyright and the examples.
foreach(pair "docs/antena.1:antena.1.gz" "packaging/changelog:changelog.gz" "README.md:README.md.gz")
    string(REPLACE ":" ";" pair ${pair})
    list(GET pair 0 source)
    list(GET pair 1 target)
    if(ANTENA_GZIP)
        add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${target}
            COMMAND ${ANTENA_GZIP} -9nc ${CMAKE_SOURCE_DIR}/${source} > ${CMAKE_BINARY_DIR}/${target}
            DEPENDS ${CMAKE_SOURCE_DIR}/${source})
        list(APPEND gzipped ${CMAKE_BINARY_DIR}/${target})
    endif()
endforeach()
if(ANTENA_GZIP)
    add_custom_target(antena_docs ALL DEPENDS ${gzipped})
    install(FILES ${CMAKE_BINARY_DIR}/antena.1.gz DESTINATION share/man/man1)
    install(FILES ${CMAKE_BINARY_DIR}/changelog.gz ${CMAKE_BINARY_DIR}/README.md.gz
            DESTINATION share/doc/antena)
else()
    message(WARNING "gzip not found: the man page and the README are installed uncompressed")
    install(FILES ${CMAKE_SOURCE_DIR}/docs/antena.1 DESTINATION share/man/man1)
    install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION share/doc/antena)
endif()
install(FILES ${packaging_dir}/copyright DESTINATION share/doc/antena)
# Examples to use as they are (uncompressed, as Debian keeps examples): a batch of
# frequencies for `antena --csv - < frequencies.txt`, and the pattern plot of 14.2 MHz as
# `antena --analyze --pattern pattern-14.2.svg 14.2` writes it.
install(FILES ${CMAKE_SOURCE_DIR}/docs/examples/frequencies.txt
              ${CMAKE_SOURCE_DIR}/docs/pattern-14.2.svg
        DESTINATION share/doc/antena/examples)
install(FILES ${CMAKE_SOURCE_DIR}/completions/antena.bash
        DESTINATION share/bash-completion/completions RENAME antena)
install(FILES ${CMAKE_SOURCE_DIR}/completions/_antena DESTINATION share/zsh/vendor-completions)
install(FILES ${CMAKE_SOURCE_DIR}/completions/antena.fish
        DESTINATION share/fish/vendor_completions.d)

# Hardened as Debian builds its packages: relocations resolved at start, so the table can be
# made read-only (full RELRO), and the C library's checked string and buffer functions in
# optimised builds (they need the optimiser; the sanitizer trees are not Release).
target_link_options(antena PRIVATE -Wl,-z,relro,-z,now)
foreach(target antena_console antena_calc antena_analysis antena_portable antena_posix antena_app
               antena)
    target_compile_definitions(${target} PRIVATE $<$<CONFIG:Release>:_FORTIFY_SOURCE=2>)
endforeach()
# The compiler's version string is of no use in an installed binary.
install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/antena\")")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME antena)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "antena developers <antena@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "five-element Yagi antenna calculator for the terminal")
set(CPACK_PACKAGE_DESCRIPTION
"Type an operating frequency in MHz and antena draws a five-element Yagi
antenna on a text screen with the lengths of its elements, their spacings,
the boom and the coaxial balun, exact to the last digit. It also prints the
screen or the exact values as CSV for any number of frequencies, writes a
NEC-2 model of the antenna and, with nec2c, reports its gain, front-to-back
ratio, feed impedance and SWR.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# nec2c for --analyze; SDL2 for the sound through the audio device (loaded when wanted:
# without it the terminal's bell rings).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "nec2c, libsdl2-2.0-0")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build.*/;/\\\\.git/")
include(CPack)
