# SPDX-License-Identifier: MIT
# Bash completion for twinlode-cli. Installed to share/bash-completion/completions,
# where bash-completion loads it on first use; it needs nothing of bash-completion.

# The words up to the cursor's as getopt sees them, in `words`. Bash splits
# "--cache-file=FILE" at the '=' (it is in COMP_WORDBREAKS); the pieces are joined again
# where the line has no blank between them.
_twinlode_cli_words()
{
    local line=$COMP_LINE word glued i last
    words=()
    for ((i = 0; i <= COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        glued=1
        if [[ $line == [[:space:]]* ]]; then
            glued=0
            line=${line#"${line%%[![:space:]]*}"}
        fi
        line=${line#"$word"}
        last=$((${#words[@]} - 1))
        if ((i > 0 && glued)) && [[ ${words[last]} == --* && ($word == = || ${words[last]} == *=) ]]; then
            words[last]+=$word
        else
            words+=("$word")
        fi
    done
}

_twinlode_cli()
{
    local words
    _twinlode_cli_words
    local cword=$((${#words[@]} - 1))
    local cur=${words[cword]} prev=${words[cword - 1]}
    # Options that take a value, then the others (as in twinlode-cli --help).
    local valued='--trash --hardlink --keep --reference --filespec --exclude --min-size --max-size --cache-file'
    local switches='--dry-run --keep-first --no-subfolders --no-hidden --one-file-system --include-trash --cache --landscape --force --quiet --help --version'
    # The values of --keep.
    local rules='reference first oldest newest shortest-path'

    case $cur in
        --filespec=* | --exclude=* | --min-size=* | --max-size=*) return ;; # free text
        --cache-file=*)
            # Bash replaces only what follows the '=' when it splits words there.
            local prefix=--cache-file=
            [[ $COMP_WORDBREAKS == *=* ]] && prefix=
            compopt -o filenames
            mapfile -t COMPREPLY < <(compgen -P "$prefix" -f -- "${cur#--cache-file=}")
            return
            ;;
        --reference=*)
            local prefix=--reference=
            [[ $COMP_WORDBREAKS == *=* ]] && prefix=
            compopt -o filenames
            mapfile -t COMPREPLY < <(compgen -P "$prefix" -d -- "${cur#--reference=}")
            return
            ;;
        --keep=*)
            local prefix=--keep=
            [[ $COMP_WORDBREAKS == *=* ]] && prefix=
            mapfile -t COMPREPLY < <(compgen -P "$prefix" -W "$rules" -- "${cur#--keep=}")
            return
            ;;
    esac
    case $prev in
        --filespec | --exclude | --min-size | --max-size) return ;; # free text
        --cache-file | --trash | --hardlink)
            compopt -o filenames
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return
            ;;
        --reference)
            compopt -o filenames
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return
            ;;
        --keep)
            mapfile -t COMPREPLY < <(compgen -W "$rules" -- "$cur")
            return
            ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$valued $switches" -- "$cur")
        return
    fi

    # A FOLDER first, then more folders or OUTPUT_FILE: count the operands before this
    # word. An option given as --opt=value is one word and takes no value after it.
    local i operands=0 value=0
    for ((i = 1; i < cword; i++)); do
        if ((value)); then
            value=0
            continue
        fi
        case ${words[i]} in
            --reference | --filespec | --exclude | --min-size | --max-size | --cache-file | --trash | --hardlink | --keep) value=1 ;;
            -*) ;;
            *) ((operands++)) ;;
        esac
    done
    compopt -o filenames
    if ((operands == 0)); then
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
    else
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
}
complete -F _twinlode_cli twinlode-cli
