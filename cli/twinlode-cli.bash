# Bash completion for twinlode-cli. Installed to share/bash-completion/completions,
# where bash-completion loads it on first use; it needs nothing of bash-completion.

_twinlode_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    # Options that take a value, then the others (as in twinlode-cli --help).
    local valued='--filespec --exclude --min-size --max-size --cache-file'
    local switches='--no-subfolders --no-hidden --one-file-system --cache --landscape --force --quiet --help --version'

    case $prev in
        --filespec | --exclude | --min-size | --max-size) return ;; # free text
        --cache-file)
            compopt -o filenames
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return
            ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$valued $switches" -- "$cur")
        return
    fi

    # START_FOLDER first, then OUTPUT_FILE: count the operands before this word.
    local i operands=0 value=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        if ((value)); then
            value=0
            continue
        fi
        case ${COMP_WORDS[i]} in
            --filespec | --exclude | --min-size | --max-size | --cache-file) value=1 ;;
            -*) ;;
            *) ((operands++)) ;;
        esac
    done
    compopt -o filenames
    if ((operands == 0)); then
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
    elif ((operands == 1)); then
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
}
complete -F _twinlode_cli twinlode-cli
