# bash completion for vantor and vantor-service (Vantor+)

# The words of the current command line up to the cursor, without bash-completion's helpers.
_vantor_files() {
    local IFS=$'\n'
    COMPREPLY=($(compgen -f -- "$1"))
    compopt -o filenames 2>/dev/null
}

_vantor() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=""
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    local commands="render login logout hide unhide hidden help"
    local command="" i
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
        render | login | logout | hide | unhide | hidden | help) command=${COMP_WORDS[i]}; break ;;
        esac
    done

    # The values of an option.
    case $prev in
    --list) COMPREPLY=($(compgen -W "10 25 50 100" -- "$cur")); return ;;
    --style) COMPREPLY=($(compgen -W "1 2 3 4 5 6 7 8 9 10 11" -- "$cur")); return ;;
    --layout) COMPREPLY=($(compgen -W "1 2 3 4" -- "$cur")); return ;;
    --share | --scale) COMPREPLY=($(compgen -W "1 2 3" -- "$cur")); return ;;
    --out | --share-out | --config) _vantor_files "$cur"; return ;;
    --people)
        local IFS=$'\n'
        COMPREPLY=($(compgen -d -- "$cur"))
        compopt -o filenames 2>/dev/null
        return
        ;;
    esac

    local options
    case $command in
    render) options="--list --style --layout --scale --out --share --share-out --people --config --help -h" ;;
    login | logout | hide | hidden) options="--config --help -h" ;;
    unhide) options="--all --config --help -h" ;;
    help) COMPREPLY=($(compgen -W "${commands% help}" -- "$cur")); return ;;
    *)
        # No command yet: a command, or the screen's options.
        if [[ $cur == -* ]]; then
            options="--people --config --help -h"
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
            return
        fi
        ;;
    esac
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
}

_vantor_service() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=""
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    case $prev in
    --people | --static)
        local IFS=$'\n'
        COMPREPLY=($(compgen -d -- "$cur"))
        compopt -o filenames 2>/dev/null
        return
        ;;
    --write-app-config | --state | --client-secret-file) _vantor_files "$cur"; return ;;
    --port | --client-id) COMPREPLY=(); return ;;
    esac
    case $cur in
    --fault-people=*) COMPREPLY=($(compgen -P "--fault-people=" -W "not-json no-items empty" -- "${cur#*=}")); return ;;
    --fault-refresh=*) COMPREPLY=($(compgen -P "--fault-refresh=" -W "invalid-grant" -- "${cur#*=}")); return ;;
    esac
    local options="--port --people --write-app-config --state --client-id --client-secret-file
        --rotate-refresh-tokens --static --quiet --fault-delay= --fault-photo= --fault-people=
        --fault-refresh= --help -h"
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    [[ ${COMPREPLY[0]-} == *= ]] && compopt -o nospace 2>/dev/null
}

complete -F _vantor vantor
complete -F _vantor_service vantor-service
