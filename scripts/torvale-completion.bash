# bash completion for torvale: the subcommands, each one's own options (read
# from its --help, so they are those of the installed torvale), the values of
# --paper, --profile, --leader, --sort and --program, the programs of
# `torvale run`, key names in key scripts, and file names where a file goes.
_torvale_help_section() {
    # The names listed in a section of --help ("Subcommands:", "PROGRAMS:").
    sed -n "/^$2:/,/^\$/s/^  \([A-Za-z0-9_-]*\)[ ].*/\1/p" <<<"$1"
}

_torvale_options() {
    "$@" --help 2>/dev/null | sed -n 's/^ *\(-[A-Za-z],\)\{0,1\}\(--[a-z][a-z0-9-]*\).*/\2/p'
}

_torvale() {
    local cur prev words cword
    if declare -F _init_completion >/dev/null; then
        _init_completion || return
    else
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD-1]}
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    fi
    local torvale=${words[0]}
    local keys="<Enter> <Esc> <Tab> <Backspace> <Home> <End> <Up> <Down> <Left> <Right> <PgUp> <PgDn> <Ins> <Del>
        <F1> <F2> <F3> <F4> <F5> <F6> <F7> <F8> <F9> <F10> <Ctrl-A> <Ctrl-C> <Ctrl-F> <Ctrl-J> <Ctrl-N> <Ctrl-T>
        <Ctrl-Z> <Alt-A> <Alt-X> <idle:10> <<"

    # The subcommand (and doc's own) named so far.
    local sub="" subsub="" i
    local subs
    subs=$(_torvale_help_section "$("$torvale" --help 2>/dev/null)" Subcommands)
    for ((i = 1; i < cword; i++)); do
        [[ ${words[i]} == -* ]] && continue
        if [ -z "$sub" ]; then
            grep -qx -- "${words[i]}" <<<"$subs" && sub=${words[i]}
        elif [ "$sub" = doc ] && [ -z "$subsub" ]; then
            subsub=${words[i]}
        fi
    done
    local command=("$torvale")
    [ -n "$sub" ] && command+=("$sub")
    [ -n "$subsub" ] && command+=("$subsub")

    case $prev in
    --paper) COMPREPLY=($(compgen -W "letter a4" -- "$cur")); return ;;
    --profile) COMPREPLY=($(compgen -W "daisy dotmatrix DRIVER1 DRIVER2" -- "$cur")); return ;;
    --leader) COMPREPLY=($(compgen -W "dots lines spaces" -- "$cur")); return ;;
    --sort) COMPREPLY=($(compgen -W "alpha numeric" -- "$cur")); return ;;
    --program)
        COMPREPLY=($(compgen -W "$(_torvale_help_section "$("$torvale" run --help 2>/dev/null)" PROGRAMS)" -- "$cur"))
        return ;;
    --keys)
        if [ "$sub" = index ]; then  # the index's key list is a file
            COMPREPLY=($(compgen -f -- "$cur"))
            return
        fi
        local last=${cur##*>}
        local head=${cur%"$last"}
        COMPREPLY=($(compgen -P "$head" -W "$keys" -- "$last"))
        compopt -o nospace 2>/dev/null
        return ;;
    --paragraphs)
        COMPREPLY=($(compgen -W "blank line" -- "$cur"))
        return ;;
    --comments)
        COMPREPLY=($(compgen -W "keep drop" -- "$cur"))
        return ;;
    --printer-fault)
        COMPREPLY=($(compgen -W "paper@ timeout@ fault@ offline@" -- "$cur"))
        compopt -o nospace 2>/dev/null
        return ;;
    --png | --out)
        if [ "$sub" = convert ] || [ "$prev" = --png ]; then
            COMPREPLY=($(compgen -d -- "$cur"))
        else
            COMPREPLY=($(compgen -f -- "$cur"))
        fi
        return ;;
    --block | --doc | --save | --keys-file | --screen | --attrs | --trace | --printer | --text | --pdf | --text-preview | --odt | \
        --docx | --html | --md)
        COMPREPLY=($(compgen -f -- "$cur"))
        return ;;
    --request | --function | --file-name | --set | --get | --open | --date | --string-space | --printer-limit | --names | \
        --var | --if | --left | --length | --lines | --pages | --dpi | --form-length | --indent)
        return ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(_torvale_options "${command[@]}")" -- "$cur"))
        return
    fi
    case $sub in
    "") COMPREPLY=($(compgen -W "$subs" -- "$cur")) ;;
    run)
        COMPREPLY=($(compgen -W "$(_torvale_help_section "$("$torvale" run --help 2>/dev/null)" PROGRAMS)" -- "$cur")) ;;
    doc)
        if [ -z "$subsub" ]; then
            COMPREPLY=($(compgen -W "$(_torvale_help_section "$("$torvale" doc --help 2>/dev/null)" Subcommands)" -- "$cur"))
        else
            COMPREPLY=($(compgen -f -- "$cur"))
        fi ;;
    *) COMPREPLY=($(compgen -f -- "$cur")) ;;
    esac
}
complete -F _torvale torvale
