# Steps on the finished program: fewer of its pages mapped and touched at every start. The
# code every start runs is placed together (code_layout.ld), and the relative relocations
# are packed (DT_RELR: some 200 bytes for the loader to read instead of 24 kB). A linker that
# takes neither (gold, an old binutils) builds the program as before.
include(CheckLinkerFlag)
set(code_layout ${CMAKE_CURRENT_LIST_DIR}/code_layout.ld)
check_linker_flag(CXX "LINKER:-T,${code_layout}" ANTENA_LINKER_TAKES_CODE_LAYOUT)
if(ANTENA_LINKER_TAKES_CODE_LAYOUT)
    target_link_options(antena PRIVATE "LINKER:-T,${code_layout}")
    set_property(TARGET antena APPEND PROPERTY LINK_DEPENDS ${code_layout})
endif()
check_linker_flag(CXX "LINKER:-z,pack-relative-relocs" ANTENA_LINKER_PACKS_RELOCATIONS)
if(ANTENA_LINKER_PACKS_RELOCATIONS)
    target_link_options(antena PRIVATE "LINKER:-z,pack-relative-relocs")
endif()
