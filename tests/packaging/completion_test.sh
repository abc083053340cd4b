#!/usr/bin/env bash
# The bash completion, installed by `cmake --install` where bash-completion's pkg-config
# file says, is found there by bash-completion's own loader in a real bash, and completes
# the program options (from --help), OPTION1, OPTION2 and then directories only: called
# as bash calls it, case by case, and on a terminal, where Tab is pressed.
# Usage: completion_test.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
bash_completion=/usr/share/bash-completion/bash_completion
# All installed by scripts/deps.sh; a missing one is a broken setup, not a reason to pass.
[[ -f $bash_completion ]] || { echo "FAIL: missing $bash_completion" >&2; exit 1; }
command -v pkg-config >/dev/null || { echo "FAIL: missing tool: pkg-config" >&2; exit 1; }
completions=$(pkg-config --variable=completionsdir bash-completion)
[[ $completions == /usr/* ]] || { echo "FAIL: completionsdir is $completions" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/usr
cmake --install "$build" --prefix "$prefix" --component kalvix >/dev/null
installed=$prefix/${completions#/usr/}/kalvix
[[ -f $installed ]] || { echo "FAIL: no completion at $installed" >&2; find "$prefix" >&2; exit 1; }

# A tree to complete in: directories, a file and a link that must not be offered.
tree=$work/tree
mkdir -p "$tree/Музыка" "$tree/Mail" "$tree/Mail/inner" "$tree/.hidden"
touch "$tree/Mail.txt" "$tree/Ёлка"
ln -s Mail.txt "$tree/Mlink"

# Each case: the words after "kalvix", the last one being completed, and what the
# completion offers, "|" between offers; {options} stands for the long options that
# kalvix --help lists. (The shell adds a directory's slash.)
options=$("$prefix/bin/kalvix" --help | sed -nE 's/^ +(-[a-z], )?(--[a-z-]*).*/\2/p' | paste -sd'|')
[[ $options == *--dry-run*--jobs* ]] || { echo "FAIL: kalvix --help lists $options" >&2; exit 1; }
cases=(
    "--dr|--dry-run"
    "--v|--verbose|--version"
    "--he|--help"
    "--|{options}"
    "|-r|r"
    "-|{options}|-r"
    "--verbose -|{options}|-r"
    "-- -|-r"
    "-- --dr|"
    "--jobs |"
    "--job |"
    "--journal |.hidden|Mail|Mail.txt|Mlink|Ёлка|Музыка"
    "--journal=Mai|Mail|Mail.txt"
    "--jou Mail.txt -|{options}|-r"
    "--undo Mail.txt |"
    "--undo Mail.txt -|{options}"
    "--undo Mail.txt --v|--verbose|--version"
    "--undo=Mail.txt -|{options}"
    "--jobs=4 r|r"
    "--jobs 4 r|r"
    "--job 4 -|{options}|-r"
    "r |-o|o"
    "-r -|-o"
    "--dry-run r o |.hidden|Mail|Музыка"
    "r o M|Mail"
    "-r -o Му|Музыка"
    "r o Mail/|Mail/inner"
    "r o Ё|"
    "r o Mail |"
    "--help |"
)
sorted() { tr '|' '\n' | sed '/^$/d' | LC_ALL=C sort | paste -sd'|'; }
status=0
for entry in "${cases[@]}"; do
    line=${entry%%|*}
    expected=$(sorted <<<"${entry#*|}")
    expected=$(sorted <<<"${expected//\{options\}/$options}")
    # COMP_WORDS as bash splits the line, with an empty last word after a blank.
    read -ra words <<<"kalvix $line"
    [[ $line == *" " || -z $line ]] && words+=("")
    got=$(cd "$tree" && env -i PATH="$prefix/bin:/usr/bin:/bin" HOME="$work" LC_ALL=C.UTF-8 \
        XDG_DATA_DIRS="$prefix/share" bash --norc --noprofile -c '
        source "$1"
        shift
        __load_completion kalvix || { echo "no completion loaded"; exit 1; }
        spec=$(complete -p kalvix)
        COMP_WORDS=("$@")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE="${COMP_WORDS[*]}"
        COMP_POINT=${#COMP_LINE}
        function=${spec#*-F }
        "${function%% *}" kalvix "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf "%s\n" "${COMPREPLY[@]}"' bash "$bash_completion" "${words[@]}" 2>&1 | tr '\n' '|')
    got=$(sorted <<<"$got")
    if [[ $got != "$expected" ]]; then
        echo "FAIL: kalvix $line<TAB> offers '$got', not '$expected'" >&2
        status=1
    fi
done

# The same completion as a person gets it: an interactive bash on a terminal (tmux),
# Tab pressed after the words, the line read back from the screen.
command -v tmux >/dev/null || { echo "FAIL: missing tool: tmux" >&2; exit 1; }
cat >"$work/bashrc" <<RC
source $bash_completion
PS1='$ '
cd "$tree"
RC
socket=$work/tmux.socket
tmux -u -S "$socket" -f /dev/null new-session -d -x 120 -y 10 \
    env -i PATH="$prefix/bin:/usr/bin:/bin" HOME="$work" TERM=xterm LC_ALL=C.UTF-8 \
    XDG_DATA_DIRS="$prefix/share" bash --rcfile "$work/bashrc" --noprofile -i
trap 'tmux -S "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
# The last line on the screen, when it becomes what is awaited (tmux drops trailing blanks).
await_line() {
    local line
    for _ in $(seq 100); do
        line=$(tmux -S "$socket" capture-pane -p | sed '/^$/d' | tail -n 1)
        [[ $line == "$1" ]] && return 0
        sleep 0.05
    done
    echo "$line"
    return 1
}
# Each: what is typed, and the line after Tab.
typed=(
    "kalvix --dr|$ kalvix --dry-run"
    "kalvix r o Му|$ kalvix r o Музыка/"
    "kalvix -r -o Mai|$ kalvix -r -o Mail/"
    "kalvix --jobs=4 r o Му|$ kalvix --jobs=4 r o Музыка/"
    "kalvix --jobs 4 -r -|$ kalvix --jobs 4 -r -o"
)
for entry in "${typed[@]}"; do
    keys=${entry%%|*}
    expected=${entry#*|}
    prompt=$(await_line '$') || { echo "FAIL: no prompt on the terminal: $prompt" >&2; status=1; break; }
    tmux -S "$socket" send-keys -l "$keys"
    tmux -S "$socket" send-keys Tab
    line=$(await_line "$expected") ||
        { echo "FAIL: on the terminal, $keys<Tab> gives '$line'" >&2; status=1; }
    tmux -S "$socket" send-keys C-c
done
exit $status
