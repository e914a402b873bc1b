#!/bin/bash
# The bash completion script, sourced as bash-completion sources it: it
# completes the four programs, their options (every long option each
# program's --help names), and the values of --size, --only, --fit,
# --dither and --scale, after a space or an '='.
# Usage: completion_test.sh SCRIPT PELNOR PELNOR-DISK PELNOR-MAKE PELNOR-VIEW
set -u
script=$1
shift
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# shellcheck source=/dev/null
. "$script" || { echo "FAIL: $script does not source"; exit 1; }

for program in pelnor pelnor-disk pelnor-make pelnor-view; do
  [[ $(complete -p "$program" 2>/dev/null) == "complete -o bashdefault -o filenames -F _pelnor $program" ]] ||
    fail "complete -p $program: $(complete -p "$program" 2>&1)"
done

# COMPREPLY for the command line WORDS..., the last one being completed.
reply() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  _pelnor "$1"
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' ' -
}
expect() {
  local want=$1
  shift
  local got
  got=$(reply "$@")
  [[ $got == "$want" ]] || fail "$* -> [$got], not [$want]"
}

expect "atkinson auto floyd none pattern" pelnor-make --dither ""
expect "floyd" pelnor-make --dither f
expect "floyd" pelnor-make --dither = f
expect "--dither=floyd" pelnor-make --dither=f
expect "print screen stretch" pelnor-make --fit ""
expect "140k 32m 800k auto" pelnor-disk --size ""
expect "--size=140k" pelnor-disk --size=1
expect "sheets,copies" pelnor-disk --only sheets,c
expect "1 2 3 4 5 6 7 8" pelnor-view --scale ""
expect "--dos33" pelnor-disk --d
expect "--scale" pelnor-view --s
expect "--help" pelnor -h --he
expect "" pelnor-disk -- --s       # after --, a name
expect "" pelnor-make --threshold 1  # a number, no words

# Files otherwise, and only folders for pelnor-view -o.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/pics"
: > "$scratch/pics.DAT"
cd "$scratch" || exit 1
expect "pics pics.DAT" pelnor-disk pi
expect "pics" pelnor-view -o pi
expect "pics pics.DAT" pelnor-make -o pi
cd - > /dev/null || exit 1

# Every long option a program's --help names is offered.
for exe in "$@"; do
  program=$(basename "$exe" .exe)
  offered=" $(_pelnor_options "$program") "
  for option in $("$exe" --help | grep -o -- '--[a-z0-9][a-z0-9-]*' | grep -vx -- --opt | sort -u); do
    [[ $offered == *" $option "* ]] || fail "$program --help names $option, which is not completed"
  done
done

((failures == 0)) && echo "completion: all passed"
exit $((failures > 0))
