# bash completion for antena(1)

_antena() {
    local cur prev words cword
    _init_completion -s || return

    case $prev in
    --pattern)
        _filedir svg
        return
        ;;
    --diameter)
        return
        ;;
    esac
    $split && return

    if [[ $cur == -* ]]; then
        local opts="--csv --mute --no-color --ascii --nec --analyze --diameter --pattern
            --help --version -h -V --"
        COMPREPLY=($(compgen -W "$opts" -- "$cur"))
    fi
} &&
    complete -F _antena antena

# ex: filetype=sh
