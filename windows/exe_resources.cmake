# antena.exe as Explorer shows it: its icon, drawn by a script, and its version resource;
# and a user's exe carries no debugging sections.
enable_language(RC)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(ANTENA_ICON ${CMAKE_BINARY_DIR}/antena.ico)
add_custom_command(OUTPUT ${ANTENA_ICON}
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/make_icon.py ${ANTENA_ICON}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/make_icon.py VERBATIM)
configure_file(${CMAKE_SOURCE_DIR}/windows/antena.rc.in ${CMAKE_BINARY_DIR}/antena.rc @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/antena.rc PROPERTIES OBJECT_DEPENDS ${ANTENA_ICON})
target_sources(antena PRIVATE ${CMAKE_BINARY_DIR}/antena.rc)
target_link_options(antena PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s>)
