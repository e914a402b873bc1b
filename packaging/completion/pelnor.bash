# bash completion for pelnor, pelnor-disk, pelnor-make and pelnor-view:
# their options, the values of --size, --only, --fit, --dither and --scale,
# folders after -o of pelnor-view and --extract's DIR, files otherwise.
# Installed once per program name under share/bash-completion/completions/,
# where bash-completion looks a command's completion up by its name; it can
# also be sourced by hand (. pelnor.bash).

# The options of each program, as its --help lists them.
_pelnor_options() {
  case $1 in
    pelnor) echo "--help -h --version" ;;
    pelnor-disk)
      echo "-q --quiet -v --verbose -o --output --size --volume --only --dos33 --split --overwrite" \
           "--list --check --extract --help -h --version" ;;
    pelnor-make)
      echo "-o --output --split --overwrite --fit --dither --threshold --invert --name --help -h --version" ;;
    pelnor-view) echo "--scale -o --output -q --quiet -v --verbose --overwrite --help -h --version" ;;
  esac
}

# The words an option's value is one of; "FILES" or "DIRS" for a name;
# nothing for a switch.
_pelnor_values() {
  case $1:$2 in
    pelnor-disk:--size) echo "auto 140k 800k 32m" ;;
    pelnor-disk:--only) echo "sheets copies bitmaps other" ;;
    pelnor-disk:--volume) echo "TEXT" ;;
    pelnor-disk:-o | pelnor-disk:--output | pelnor-make:-o | pelnor-make:--output) echo "FILES" ;;
    pelnor-make:--fit) echo "print screen stretch" ;;
    pelnor-make:--dither) echo "auto pattern floyd atkinson none" ;;
    pelnor-make:--threshold | pelnor-make:--name) echo "TEXT" ;;
    pelnor-view:--scale) echo "1 2 3 4 5 6 7 8" ;;
    pelnor-view:-o | pelnor-view:--output) echo "DIRS" ;;
  esac
}

# Sets COMPREPLY to the words of `values` that begin with `cur`; --only
# takes a comma-separated list, so only its last part is completed.
_pelnor_complete_value() {
  local option=$1 values=$2 cur=$3 head=
  case $values in
    FILES) mapfile -t COMPREPLY < <(compgen -f -- "$cur"); return ;;
    DIRS) mapfile -t COMPREPLY < <(compgen -d -- "$cur"); return ;;
    TEXT) COMPREPLY=(); return ;;
  esac
  if [[ $option == --only && $cur == *,* ]]; then
    head=${cur%,*},
    cur=${cur##*,}
  fi
  mapfile -t COMPREPLY < <(compgen -P "$head" -W "$values" -- "$cur")
}

_pelnor() {
  local program=${1##*/} cur=${COMP_WORDS[COMP_CWORD]} prev= option= values=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()
  # A value after --option=: bash splits it as "--option" "=" "value", or
  # leaves "--option=value" whole when '=' does not break words.
  if [[ $cur == --*=* ]]; then
    option=${cur%%=*}
    values=$(_pelnor_values "$program" "$option")
    [[ -n $values ]] && _pelnor_complete_value "$option" "$values" "${cur#*=}"
    ((${#COMPREPLY[@]})) && COMPREPLY=("${COMPREPLY[@]/#/$option=}")
    return 0
  fi
  if [[ $cur == = ]] && ((COMP_CWORD > 0)); then
    option=$prev cur=
  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
    option=${COMP_WORDS[COMP_CWORD - 2]}
  else
    option=$prev
  fi
  values=$(_pelnor_values "$program" "$option")
  if [[ -n $values ]]; then
    _pelnor_complete_value "$option" "$values" "$cur"
    return 0
  fi
  # An option is completed once -- has not ended the options.
  local i
  for ((i = 1; i < COMP_CWORD; i++)); do [[ ${COMP_WORDS[i]} == -- ]] && break; done
  if [[ $cur == -* ]] && ((i == COMP_CWORD)); then
    mapfile -t COMPREPLY < <(compgen -W "$(_pelnor_options "$program")" -- "$cur")
    return 0
  fi
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  return 0
}

complete -o filenames -o bashdefault -F _pelnor pelnor pelnor-disk pelnor-make pelnor-view
