# bash completion for torvale: subcommands, options, the programs of
# `torvale run` (read from its --help, so the list is the installed one) and
# the key names of key scripts.
_torvale_programs() {
    "$1" run --help 2>/dev/null | sed -n '/^PROGRAMS:/,/^$/s/^  \([A-Za-z0-9_]*\) - .*/\1/p'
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
    local run_options="--block --doc --save --request --function --file-name --set --keys --keys-file --printer
        --printer-fault --screen --attrs --trace --get --open --date --string-space --help"
    local keys="<Enter> <Esc> <Tab> <Backspace> <Home> <End> <Up> <Down> <Left> <Right> <PgUp> <PgDn> <Ins> <Del>
        <F1> <F2> <F3> <F4> <F5> <F6> <F7> <F8> <F9> <F10> <Ctrl-A> <Ctrl-C> <Ctrl-F> <Ctrl-J> <Ctrl-N> <Ctrl-T>
        <Ctrl-Z> <idle:10> <<"
    local sub="" doc_sub="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
        run | doc | preview | print | edit) [ -z "$sub" ] && sub=${words[i]} ;;
        show | export | import) [ "$sub" = doc ] && [ -z "$doc_sub" ] && doc_sub=${words[i]} ;;
        esac
    done
    case $prev in
    --block | --doc | --save | --keys-file | --screen | --attrs | --trace | --printer | --text | --pdf | --png | --odt | --docx | --html | --md)
        COMPREPLY=($(compgen -f -- "$cur"))
        return ;;
    --keys)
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
    --request | --function | --file-name | --set | --get | --open | --date | --string-space)
        return ;;
    esac
    case $sub in
    "")
        COMPREPLY=($(compgen -W "run doc preview print edit --help --version" -- "$cur")) ;;
    run)
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$run_options" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$(_torvale_programs "${words[0]}")" -- "$cur"))
        fi ;;
    doc)
        if [ -z "$doc_sub" ]; then
            COMPREPLY=($(compgen -W "show export import --help" -- "$cur"))
        elif [[ $cur == -* ]]; then
            case $doc_sub in
            export) COMPREPLY=($(compgen -W "--odt --docx --html --md --text --keep-commands --comments --help" -- "$cur")) ;;
            import) COMPREPLY=($(compgen -W "--doc --paragraphs --markdown --left --length --strict --help" -- "$cur")) ;;
            *) COMPREPLY=($(compgen -W "--utf8 --help" -- "$cur")) ;;
            esac
        else
            COMPREPLY=($(compgen -f -- "$cur"))
        fi ;;
    print)
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--pdf --png --text --lp --raw-lp --program --set --profile --pages --paper --dpi --block --form-length --help" -- "$cur"))
        else
            COMPREPLY=($(compgen -f -- "$cur"))
        fi ;;
    *)
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--help $run_options" -- "$cur"))
        else
            COMPREPLY=($(compgen -f -- "$cur"))
        fi ;;
    esac
}
complete -F _torvale torvale
