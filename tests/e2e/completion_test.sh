#!/usr/bin/env bash
# The shell completions of completions/: bash and fish complete the options and, after
# --pattern, the file names; zsh's function parses.
#   completion_test.sh ANTENA SOURCE_DIR
set -euo pipefail
src=$(cd "$2" && pwd)/completions
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/plot.svg" "$work/notes.txt"
problems=0
fail() {
    echo "FAIL: $*" >&2
    problems=$((problems + 1))
}

[ -f /usr/share/bash-completion/bash_completion ] || { echo "SKIP: no bash-completion"; exit 77; }
# bash_complete LINE: what bash completes at the end of LINE, in $work.
bash_complete() {
    (cd "$work" && bash --norc --noprofile -c '
        source /usr/share/bash-completion/bash_completion
        source "$1"
        read -ra COMP_WORDS <<<"$2"
        [[ $2 == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMP_LINE=$2; COMP_POINT=${#2}
        _antena
        printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' _ "$src/antena.bash" "$1")
}
while IFS='|' read -r line expected; do
    got=$(bash_complete "$line")
    [ "${got% }" = "$expected" ] || fail "bash: '$line' gives '${got% }', not '$expected'"
done <<'CASES'
antena --pa|--pattern
antena --no|--no-color
antena 14.2 --as|--ascii
antena --c|--csv
antena --analyze --pattern |plot.svg
antena --di|--diameter
antena --analyze --hei|--height
antena --analyze --ti|--timeout
antena --bui|--build-sheet
antena --bu|--budget --build-sheet
antena --op|--optimize
antena --optimize --ba|--band --bandwidth
antena --build-sheet --units i|imperial
antena --analyze --height 10 --ground p|perfect
CASES

if command -v fish >/dev/null; then
    got=$(cd "$work" && fish --no-config -c "source $src/antena.fish; complete -C 'antena --pa'" |
          cut -f1)
    [ "$got" = "--pattern" ] || fail "fish: 'antena --pa' gives '$got'"
    got=$(cd "$work" && fish --no-config -c "source $src/antena.fish; complete -C 'antena --pattern '" |
          cut -f1 | tr '\n' ' ')
    [[ $got == *plot.svg* ]] || fail "fish: no file names after --pattern: '$got'"
fi
if command -v zsh >/dev/null; then
    zsh -n "$src/_antena" || fail "zsh: _antena does not parse"
fi
[ "$problems" -eq 0 ] || exit 1
echo "completions: bash, fish and zsh"
