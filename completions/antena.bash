# bash completion for antena(1)

_antena() {
    local cur prev words cword
    _init_completion -s || return

    case $prev in
    --pattern | --swr-plot)
        _filedir svg
        return
        ;;
    --diameter | --height | --timeout | --band | --budget)
        return
        ;;
    --units)
        COMPREPLY=($(compgen -W "metric imperial" -- "$cur"))
        return
        ;;
    --ground)
        COMPREPLY=($(compgen -W "perfect 13,0.005" -- "$cur"))
        return
        ;;
    esac
    $split && return

    if [[ $cur == -* ]]; then
        local opts="--csv --mute --no-color --ascii --nec --analyze --diameter --pattern --swr-plot
            --height --ground --timeout --match --bandwidth --optimize --band --budget --build-sheet
            --units --help --version -h -V --"
        COMPREPLY=($(compgen -W "$opts" -- "$cur"))
    fi
} &&
    complete -F _antena antena

# ex: filetype=sh
