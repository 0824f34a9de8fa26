# NLopt for a cross build (Windows, aarch64, WebAssembly), for which Debian has no
# libnlopt-dev: the source package of the installed libnlopt-dev's version, built without a
# change by scripts/nlopt_build.sh with this tree's toolchain into a static library, kept in
# the tree and built again only when the version, toolchain, flags or compiler change. Gives
# the imported target antena_nlopt. ANTENA_NLOPT_PREFIX names a build of one's own instead
# (include/nlopt.h, lib/libnlopt.a); ANTENA_NLOPT_C_FLAGS go to every file of a build here.
set(ANTENA_NLOPT_PREFIX "" CACHE PATH
    "NLopt built for the target (scripts/nlopt_build.sh prints one); empty: built here")
set(nlopt_prefix ${ANTENA_NLOPT_PREFIX})
if(NOT nlopt_prefix)
    if(NOT CMAKE_TOOLCHAIN_FILE)
        message(FATAL_ERROR "NLopt for a cross build needs its toolchain file (CMAKE_TOOLCHAIN_FILE)")
    endif()
    # Answered from the tree at once once built, so asked again at every configure.
    # No fused multiply and add, as in the project's own code.
    execute_process(COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/nlopt_build.sh ${CMAKE_BINARY_DIR}
                            ${CMAKE_TOOLCHAIN_FILE} -ffp-contract=off ${ANTENA_NLOPT_C_FLAGS}
        OUTPUT_VARIABLE nlopt_prefix ERROR_VARIABLE why RESULT_VARIABLE status
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "NLopt for ${CMAKE_SYSTEM_NAME}: ${why}")
    endif()
endif()
if(NOT EXISTS ${nlopt_prefix}/include/nlopt.h OR NOT EXISTS ${nlopt_prefix}/lib/libnlopt.a)
    message(FATAL_ERROR "${nlopt_prefix} holds no NLopt (include/nlopt.h, lib/libnlopt.a)")
endif()
add_library(antena_nlopt STATIC IMPORTED GLOBAL)
set_target_properties(antena_nlopt PROPERTIES
    IMPORTED_LOCATION ${nlopt_prefix}/lib/libnlopt.a
    INTERFACE_INCLUDE_DIRECTORIES ${nlopt_prefix}/include)
if(NOT WIN32 AND NOT EMSCRIPTEN)
    set_property(TARGET antena_nlopt PROPERTY INTERFACE_LINK_LIBRARIES m)
endif()
