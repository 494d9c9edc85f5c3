#!/usr/bin/env bash
# The About window's credits name exactly the libraries the shipped programs use: those their
# dynamic sections need, those they open at run time by name, and the header-only ones their
# symbols show. Usage: credits_name_used_libraries.sh <credits.txt> <program> ...
set -uo pipefail
credits="$1"
shift

# Credited name|what shows its use: a library file name's start, or a namespace in the symbols.
known=(
  "Qt|libQt6 libGLX libOpenGL"
  "GLib|libglib-2.0 libgio-2.0 libgobject-2.0"
  "systemd's sd-bus|libsystemd"
  "ICU|libicu"
  "Xlib|libX11 libXext libXtst libXss libXi"
  "XCB|libxcb"
  "libacl|libacl"
  "fmt|fmt::"
  "nlohmann/json|nlohmann::"
)
# The C and C++ runtime every program has, and the sanitizers' a checked build adds; not credited.
# A build whose linker keeps what is not needed (the sanitized one) also names the GL libraries
# Qt's targets bring and the X input library; they count under Qt and Xlib.
runtime='^(libc|libm|libstdc\+\+|libgcc_s|ld-linux-x86-64|libdl|libpthread|librt|libasan|libubsan|liblsan|libtsan)\.so'

used=()
for program in "$@"; do
  [[ -r "$program" ]] || { echo "FAIL: cannot read $program"; exit 1; }
  while read -r library; do used+=("$library"); done < <(
    {
      readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
      strings -a "$program" | grep -E '^lib[A-Za-z0-9_+.-]*\.so(\.[0-9]+)+$'
      nm -C "$program" 2>/dev/null | grep -oE '(fmt|nlohmann)::' | sort -u
    } | grep -vE "$runtime" | sort -u)
done

# "Vigilix is built with A, B and C. ..." as one name a line.
listed="$(sed -n 's/.*built with \(.*\)\. Thanks.*/\1/p' "$credits" | sed 's/ and /, /g' | tr ',' '\n' |
  sed 's/^ *//; s/ *$//')"
[[ -n "$listed" ]] || { echo "FAIL: no list of libraries in $credits"; exit 1; }

failed=0
declare -A creditOf=()
for row in "${known[@]}"; do
  name="${row%%|*}"
  for evidence in ${row#*|}; do creditOf["$evidence"]="$name"; done
done
declare -A usedNames=()
for library in "${used[@]}"; do
  name=""
  for evidence in "${!creditOf[@]}"; do
    [[ "$library" == "$evidence"* ]] && name="${creditOf[$evidence]}"
  done
  if [[ -z "$name" ]]; then
    echo "FAIL: the programs use $library, which no credit covers"
    failed=1
  else
    usedNames["$name"]=1
  fi
done
while read -r name; do
  [[ -n "${usedNames[$name]:-}" ]] || { echo "FAIL: the credits name $name, which no program uses"; failed=1; }
done <<<"$listed"
for name in "${!usedNames[@]}"; do
  grep -qxF "$name" <<<"$listed" || { echo "FAIL: the programs use $name, which the credits leave out"; failed=1; }
done
exit "$failed"
