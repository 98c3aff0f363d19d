# Bash completion for the vxrt command.

# File names, one per line, so that names with blanks stay whole; bash
# quotes them as file names.
_vxrt_files() {
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$1")
}

_vxrt() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} words="" files=""
    # The global option --raw stands before the command: the words after it
    # complete as without it.
    local at=1
    [[ ${COMP_WORDS[1]} == --raw && $COMP_CWORD -gt 1 ]] && at=2
    case $prev in
    --ini | -o | --host-keys) _vxrt_files "$cur"; return ;;
    --lang) words="44 1 31 33 34 49 en-gb en-us nl fr es de all" ;;
    --as) words="text int bool" ;;
    --case) words="keep lower upper words" ;;
    --style) words="1 2 3" ;;
    --options)
        # A list joined by commas: the names after the last comma.
        local head="" name
        [[ $cur == *,* ]] && head=${cur%,*},
        COMPREPLY=()
        for name in KEEP_INI CONSOLE_ON CONSOLE_DEFAULT QUIET_DIRS NO_FS_CHECKS PROGDIR_INI \
            INI_OPTIONAL CONSOLE_OFF NO_DISK_PROMPT LOG_APPEND NO_LOG_OPEN; do
            [[ $head$name == "$cur"* ]] && COMPREPLY+=("$head$name")
        done
        compopt -o nospace 2>/dev/null
        return ;;
    --program | --section | --default) return ;;
    esac
    if [ -z "$words" ]; then
        case $((COMP_CWORD - at + 1)):${COMP_WORDS[at]}:${COMP_WORDS[at + 1]} in
        1:*) words="env ini error errors date charset plain locale dump help --help --version"
            [ $at = 1 ] && words="$words --raw" ;;
        2:help:*) words="env ini error errors date charset plain locale dump --man" ;;
        2:ini:*) words="get sections keys check set del --help" ;;
        3:ini:*) files=1 ;;
        *:ini:check) words="--host-keys --strict --json" ;;
        *:ini:*) words="--default --as --json" ;;
        2:date:*) words="parse format add diff --help" ;;
        *:date:*) words="today --lang --style --json" ;;
        *:env:*) words="--program --ini --section --options --open-log --json --help" ;;
        2:charset:* | 3:charset:*) words="Ansi Ascii Dos Ebcdic UTF-8" ;;
        *:charset:*) [[ $cur == -* ]] && words="-o --lang --help" || files=1 ;;
        2:locale:*) words="list show build --help" ;;
        3:locale:show) words="--json" ;;  # a tag: nothing to offer
        *:locale:*) [[ $cur == -* ]] && words="--json" || files=1 ;;
        2:dump:*) [[ $cur == -* ]] && words="--json --help" || files=1 ;;
        *:dump:*) words="--json --help" ;;
        *:plain:*) words="--lang --case --help" ;;
        *:error:* | *:errors:*) words="--lang --json --help" ;;
        esac
    fi
    if [ -n "$files" ]; then
        _vxrt_files "$cur"
        return
    fi
    COMPREPLY=($(compgen -W "$words" -- "$cur"))
}
complete -F _vxrt vxrt
