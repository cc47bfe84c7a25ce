# bash completion for qqlookup: its commands, their options and the values they take. Numbers are
# not completed; -o takes a file name or -.
_qqlookup() {
    local cur prev words cword split
    _init_completion -s || return

    if ((cword == 1)); then
        mapfile -t COMPREPLY < <(compgen -W 'status watch show --help -h --version' -- "$cur")
        return
    fi
    local command=${words[1]} i
    # Options may come before or after the numbers; after "--" there is nothing to complete.
    for ((i = 2; i < cword; i++)); do
        case ${words[i]} in
            --) return ;;
            -j | --jobs | --every | -o | --format | --connect-timeout | --max-time | --config) ((i++)) ;;
        esac
    done
    case $prev in
        -j | --jobs)
            mapfile -t COMPREPLY < <(compgen -W '1 4 8 16 32 64 128 256' -- "$cur")
            return
            ;;
        --every)
            mapfile -t COMPREPLY < <(compgen -W '10 30 60 300 600' -- "$cur")
            return
            ;;
        --format)
            mapfile -t COMPREPLY < <(compgen -W 'text tsv json' -- "$cur")
            return
            ;;
        --connect-timeout | --max-time)
            mapfile -t COMPREPLY < <(compgen -W '1 2 4 9 30 60' -- "$cur")
            return
            ;;
        --config)
            _filedir
            return
            ;;
        -o)
            _filedir
            [[ -z $cur || $cur == - ]] && COMPREPLY+=(-)
            return
            ;;
    esac
    $split && return
    local options requests='--connect-timeout= --max-time= --config= --no-config'
    case $command in
        status) options="-j --jobs= --format= --json $requests --help" ;;
        watch) options="--every= --notify -j --jobs= --format= --json $requests --help" ;;
        show) options="-o $requests --help" ;;
        *) return ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace 2>/dev/null
    fi
}
complete -F _qqlookup qqlookup
