# Bash completion for the vxrt command.
_vxrt() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} words=""
    case $prev in
    --ini) COMPREPLY=($(compgen -f -- "$cur")); return ;;
    --lang) words="44 1 31 33 34 49 en-gb en-us nl fr es de all" ;;
    --as) words="text int bool" ;;
    --case) words="keep lower upper words" ;;
    --style) words="1 2 3" ;;
    --options) words="KEEP_INI CONSOLE_ON CONSOLE_DEFAULT QUIET_DIRS NO_FS_CHECKS PROGDIR_INI
                      INI_OPTIONAL CONSOLE_OFF NO_DISK_PROMPT LOG_APPEND NO_LOG_OPEN" ;;
    --program | --section | --default) return ;;
    esac
    if [ -z "$words" ]; then
        case $COMP_CWORD:${COMP_WORDS[1]} in
        1:*) words="env ini error errors date charset plain locale dump help --help --version" ;;
        2:help) words="env ini error errors date charset plain locale dump" ;;
        2:ini) words="get sections keys set del --help" ;;
        3:ini) COMPREPLY=($(compgen -f -- "$cur")); return ;;
        *:ini) words="--default --as" ;;
        2:date) words="parse format add diff --help" ;;
        *:date) words="today --lang --style" ;;
        *:env) words="--program --ini --section --options --open-log --json --help" ;;
        2:charset | 3:charset) words="Ansi Ascii Dos Ebcdic" ;;
        2:locale) words="list show build --help" ;;
        *:locale) COMPREPLY=($(compgen -f -- "$cur")); return ;;
        2:dump) COMPREPLY=($(compgen -f -- "$cur") $(compgen -W "--json --help" -- "$cur")); return ;;
        *:dump) words="--json --help" ;;
        *:plain) words="--lang --case --help" ;;
        *:error | *:errors | *:charset) words="--lang --help" ;;
        esac
    fi
    COMPREPLY=($(compgen -W "$words" -- "$cur"))
}
complete -F _vxrt vxrt
