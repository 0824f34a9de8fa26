# The warnings every tree of the project builds with (native, cross and web). Warnings are
# errors only where asked (ANTENA_WERROR, which the checks turn on): a user's compiler may
# know warnings ours do not.
option(ANTENA_WERROR "Treat compiler warnings as errors" OFF)
add_compile_options(-Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow)
if(ANTENA_WERROR)
    add_compile_options(-Werror)
endif()
# GCC's -Wmaybe-uninitialized reports false positives under the sanitizers' instrumentation
# (std::regex's own states, in GCC 12); the uninstrumented trees keep it.
if(ANTENA_SANITIZER AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
endif()
