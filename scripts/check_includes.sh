#!/usr/bin/env bash
# Keeps the layers apart: a folder includes only its own headers and those of the folders
# below it, and the folders that never touch the host include only the C++ standard library.
set -euo pipefail
cd "$(dirname "$0")/.."

# One line per folder of the program: the folder | what it may include besides its own
# headers: folders, or single headers where only that piece of a folder is shared | whether it
# may include host headers (system, SDL, ALSA, Win32, emscripten...). A new folder is a new
# line here, and its name on the lines of the folders that use it.
# A host folder takes of app/ only the seam: CommandHost, the settings it hands down, the
# standard input it supplies.
seam="app/command_front.h app/settings.h app/standard_input.h"
rules=(
    "console  |                                                | no"
    "calc     | console                                        | no"
    "analysis | calc console portable/csv_text.h               | no"
    "portable | console calc/program.h                         | no"
    "posix    | $seam calc console analysis portable           | yes"
    "windows  | $seam calc console analysis portable           | yes"
    "web      | $seam calc console analysis portable           | yes"
    "app      | calc console analysis portable                 | no"
)
# Not checked: tests/, bench/ and tools/ may use every layer.

# Libraries that touch no host either, which a folder without host headers may include in
# <...> besides the standard library: folder | headers.
libraries=(
    "analysis | nlopt.h"
)

# The C++ standard library: all that a folder without host headers may include in <...>.
standard="algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat
charconv chrono cinttypes climits clocale cmath compare complex concepts condition_variable
coroutine csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar
cwctype deque exception execution filesystem format forward_list fstream functional future
initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale map
memory memory_resource mutex new numbers numeric optional ostream queue random ranges ratio
regex scoped_allocator semaphore set shared_mutex source_location span sstream stack stdexcept
stop_token streambuf string string_view syncstream system_error thread tuple type_traits
typeindex typeinfo unordered_map unordered_set utility valarray variant vector version"

trim() { local s=$1; s=${s#"${s%%[![:space:]]*}"}; printf '%s' "${s%"${s##*[![:space:]]}"}"; }

declare -A known=()
for rule in "${rules[@]}"; do
    IFS='|' read -r folder _ _ <<<"$rule"
    known[$(trim "$folder")]=1
done
declare -A library_headers=()
for rule in "${libraries[@]}"; do
    IFS='|' read -r folder headers <<<"$rule"
    library_headers[$(trim "$folder")]=" $(trim "$headers") "
done

problems=0
report() {
    echo "$1" >&2
    problems=$((problems + 1))
}

for rule in "${rules[@]}"; do
    IFS='|' read -r folder uses host <<<"$rule"
    folder=$(trim "$folder")
    uses=" $(trim "$uses") "
    host=$(trim "$host")
    while IFS= read -r file; do
        while IFS= read -r hit; do
            line=${hit%%:*}
            header=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]*)[>"].*/\1/' \
                     <<<"${hit#*:}")
            case ${hit#*:} in
            *'"'*)
                top=${header%%/*}
                if [ "$top" = "$header" ]; then
                    report "$file:$line: \"$header\": name headers from the top, as folder/file"
                elif [ "$top" != "$folder" ] && [[ $uses != *" $top "* ]] &&
                     [[ $uses != *" $header "* ]]; then
                    if [ -n "${known[$top]:-}" ]; then
                        report "$file:$line: $folder/ may not include $top/ (\"$header\")"
                    else
                        report "$file:$line: $folder/ may not include \"$header\""
                    fi
                fi
                ;;
            *)
                if [ "$host" = no ] && [[ " $(tr '\n' ' ' <<<"$standard") " != *" $header "* ]] &&
                   [[ ${library_headers[$folder]:-} != *" $header "* ]]; then
                    report "$file:$line: $folder/ never touches the host: <$header>"
                fi
                ;;
            esac
        done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$file" || true)
    done < <(git ls-files --cached --others --exclude-standard -- "$folder/*.h" "$folder/*.cpp")
done

if [ "$problems" -ne 0 ]; then
    echo "include check: $problems problem(s); the layers are in scripts/check_includes.sh" >&2
    exit 1
fi
echo "include check: the layers hold"
