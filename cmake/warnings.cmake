# The warnings every tree of the project builds with (native, cross and web). Warnings are
# errors only where asked (ANTENA_WERROR, which the checks turn on): a user's compiler may
# know warnings ours do not.
option(ANTENA_WERROR "Treat compiler warnings as errors" OFF)
add_compile_options(-Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow)
if(ANTENA_WERROR)
    add_compile_options(-Werror)
endif()
