#!/usr/bin/env bash
# Every tool answers --help (usage on standard output, exit 0) and --version ("NAME VERSION", exit 0);
# bad arguments give the usage on standard error and exit 2.
# Usage: cli_test.sh VERSION PROGRAM...
set -uo pipefail
version=$1
shift
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vellorin-cli.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
failures=0
# expect PROGRAM STATUS STDOUT-PATTERN STDERR-PATTERN ARGS...  (an empty pattern: that stream is empty)
expect() {
  local program=$1 status=$2 out_pattern=$3 err_pattern=$4
  shift 4
  local name
  name=$(basename "$program")
  timeout 30 "$program" "$@" >"$tmp/out" 2>"$tmp/err" </dev/null
  local got=$?
  local problem=""
  ((got == status)) || problem+=" exit status $got, not $status;"
  if [[ -z $out_pattern ]]; then
    [[ ! -s $tmp/out ]] || problem+=" unexpected standard output;"
  else
    grep -qE "$out_pattern" "$tmp/out" || problem+=" standard output lacks /$out_pattern/;"
  fi
  if [[ -z $err_pattern ]]; then
    [[ ! -s $tmp/err ]] || problem+=" unexpected standard error;"
  else
    grep -qE "$err_pattern" "$tmp/err" || problem+=" standard error lacks /$err_pattern/;"
  fi
  if [[ -n $problem ]]; then
    echo "FAIL: $name $*:$problem" >&2
    sed 's/^/  out: /' "$tmp/out" >&2
    sed 's/^/  err: /' "$tmp/err" >&2
    failures=$((failures + 1))
  fi
}
for program in "$@"; do
  name=$(basename "$program")
  expect "$program" 0 "[Uu]sage" "" --help
  expect "$program" 0 "[Uu]sage" "" -h
  expect "$program" 0 "^$name ${version//./\\.}\$" "" --version
  expect "$program" 2 "" "[Uu]sage" --no-such-option
done
# Each tool's own bad arguments.
for program in "$@"; do
  case $(basename "$program") in
    vellorin-headless) expect "$program" 2 "" "[Uu]sage" a.txt b.txt ;;
    vellorin-levels) expect "$program" 2 "" "[Uu]sage" ;;
    vellorin-dxg) expect "$program" 2 "" "[Uu]sage" ;;
  esac
done
((failures == 0)) && echo "all tools answer --help, --version and bad arguments the usual way"
exit $((failures != 0))
