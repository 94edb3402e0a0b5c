#!/usr/bin/env bash
# The test command's second try (scripts/draai-tests) on stand-in tests: only a failed test labelled
# "tijdmeting" runs again, the output names it, and any other failure fails the run without a second try.
#   tweede-poging.sh <scripts/draai-tests>
set -uo pipefail
draai=${1:?}
werk=$(mktemp -d)
trap 'rm -rf "$werk"' EXIT
fouten=0

# A stand-in test that fails its first `n` runs and counts its runs in $werk/<name>.
stand_in() { # name, runs that fail, labelled (ja/nee)
  printf 'add_test(%s /bin/sh -c "echo x >> %s/%s.runs; test \\$(wc -l < %s/%s.runs) -gt %s")\n' \
    "$1" "$werk" "$1" "$werk" "$1" "$2"
  if [ "$3" = ja ]; then printf 'set_tests_properties(%s PROPERTIES LABELS tijdmeting)\n' "$1"; fi
}
runs() { if [ -f "$werk/$1.runs" ]; then wc -l <"$werk/$1.runs"; else echo 0; fi; }

# case: the tests (name:failing runs:labelled ...), expected exit code, expected runs per test, a text the
# output must hold (empty: none), a text it must not hold
geval() {
  local naam=$1 tests=$2 code=$3 verwacht=$4 moet=$5 mag=$6
  rm -f "$werk"/*.runs "$werk"/CTestTestfile.cmake
  rm -rf "$werk/Testing"
  for t in $tests; do
    IFS=: read -r n f l <<<"$t"
    stand_in "$n" "$f" "$l" >>"$werk/CTestTestfile.cmake"
  done
  uit=$("$draai" "$werk" -j2 2>&1)
  echte=$?
  local fout=""
  [ "$echte" -eq "$code" ] || fout+=" exit $echte, verwacht $code;"
  for v in $verwacht; do
    IFS=: read -r n k <<<"$v"
    [ "$(runs "$n")" -eq "$k" ] || fout+=" $n draaide $(runs "$n") keer, verwacht $k;"
  done
  if [ -n "$moet" ] && ! grep -qF -- "$moet" <<<"$uit"; then fout+=" uitvoer mist '$moet';"; fi
  if [ -n "$mag" ] && grep -qF -- "$mag" <<<"$uit"; then fout+=" uitvoer bevat '$mag';"; fi
  if [ -n "$fout" ]; then
    echo "FOUT [$naam]:$fout"
    echo "$uit" | sed 's/^/    /'
    fouten=$((fouten + 1))
  else
    echo "ok   [$naam]"
  fi
}

geval "alles slaagt" "a:0:nee t:0:ja" 0 "a:1 t:1" "" "Tweede poging"
geval "tijdmeting slaagt de tweede keer" "a:0:nee t:1:ja" 0 "a:1 t:2" \
  "$(printf 'Geslaagd, maar pas bij de tweede poging:\n  t')" ""
geval "tijdmeting faalt twee keer" "a:0:nee t:2:ja" 1 "a:1 t:2" "$(printf 'Ook bij de tweede poging mislukt:\n  t')" ""
geval "andere test krijgt geen tweede poging" "a:1:nee t:0:ja" 1 "a:1 t:1" "$(printf 'zonder tweede poging')" \
  "Tweede poging"
geval "met een andere fout ook de tijdmeting niet" "a:1:nee t:1:ja" 1 "a:1 t:1" "t (tijdmeting)" "Tweede poging"

[ "$fouten" -eq 0 ]
