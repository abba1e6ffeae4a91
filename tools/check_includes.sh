#!/usr/bin/env bash
# Checks the include rules of the layers (see docs/architecture.md):
#   - engine/ and platform/ include nothing from game code or app/; engine/ nothing from
#     platform/;
#   - core/ includes no other game folder; game code includes nothing from app/;
#   - a game header (.h) includes no third-party header: only the C++ standard library and
#     the project's own headers. Library headers belong in the .cpp files that wrap them;
#   - every .cpp of a game folder is named in that folder's CMakeLists.txt (game code is one
#     library with explicit source lists, so a file left out would silently not build).
# Usage: tools/check_includes.sh [ROOT]  (default: the repository). Prints one line per
# broken rule and exits 1 when there is any.
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

# The game folders are the ones the build names.
game_line="$(grep -E '^\s*set\(BRAKKON_GAME_FOLDERS\s[^)]*\)' CMakeLists.txt || true)"
if [ -z "$game_line" ]; then
  echo "check_includes: no one-line set(BRAKKON_GAME_FOLDERS ...) in $root/CMakeLists.txt" >&2
  exit 2
fi
read -r -a game_folders <<<"$(sed -E 's/^\s*set\(BRAKKON_GAME_FOLDERS\s+([^)]*)\).*/\1/' <<<"$game_line")"

std_headers=" algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat
  charconv chrono cinttypes climits clocale cmath codecvt compare complex concepts
  condition_variable coroutine csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring
  ctime cuchar cwchar cwctype deque exception execution expected filesystem format
  forward_list fstream functional future initializer_list iomanip ios iosfwd iostream istream
  iterator latch limits list locale map memory memory_resource mutex new numbers numeric
  optional ostream queue random ranges ratio regex scoped_allocator semaphore set
  shared_mutex source_location span sstream stack stdexcept stop_token streambuf string
  string_view syncstream system_error thread tuple type_traits typeindex typeinfo
  unordered_map unordered_set utility valarray variant vector version "
std_headers="$(tr '\n' ' ' <<<"$std_headers")"

project_folders=" engine platform app ${game_folders[*]} "
failures=0
report() {
  echo "$1"
  failures=$((failures + 1))
}
in_list() { [[ "$2" == *" $1 "* ]]; }

# Prints "LINE<TAB>KIND<TAB>PATH" for every #include of FILE (KIND is < or ").
includes_of() {
  grep -nE '^\s*#\s*include\s*[<"][^>"]+[>"]' "$1" |
    sed -E 's/^([0-9]+):\s*#\s*include\s*([<"])([^>"]+)[>"].*/\1\t\2\t\3/' || true
}

source_files() {
  [ -d "$1" ] || return 0
  find "$1" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.inl' \) | sort
}


for layer in engine platform; do
  while IFS= read -r file; do
    while IFS=$'\t' read -r line kind path; do
      top="${path%%/*}"
      if [ "$path" != "$top" ] && { in_list "$top" " ${game_folders[*]} app "; }; then
        report "$file:$line: $layer/ includes game code or app/: $path"
      elif [ "$layer" = engine ] && [ "$top" = platform ] && [ "$path" != "$top" ]; then
        report "$file:$line: engine/ includes platform/: $path"
      fi
    done < <(includes_of "$file")
  done < <(source_files "$layer")
done

for folder in "${game_folders[@]}"; do
  while IFS= read -r file; do
    while IFS=$'\t' read -r line kind path; do
      top="${path%%/*}"
      if [ "$path" != "$top" ] && [ "$top" = app ]; then
        report "$file:$line: game code includes app/: $path"
      elif [ "$folder" = core ] && [ "$path" != "$top" ] && [ "$top" != core ] &&
        in_list "$top" " ${game_folders[*]} "; then
        report "$file:$line: core/ includes another game folder: $path"
      fi
      case "$file" in
        *.h | *.hpp | *.inl) ;;
        *) continue ;;
      esac
      if [ "$kind" = "<" ]; then
        in_list "$path" "$std_headers" ||
          report "$file:$line: game header includes a library header (only .cpp files may): <$path>"
      elif [ "$path" = "$top" ] || ! in_list "$top" "$project_folders"; then
        # A quoted include outside the project's folders: fine only for a file beside it.
        [ -f "$(dirname "$file")/$path" ] ||
          report "$file:$line: game header includes a library header (only .cpp files may): \"$path\""
      fi
    done < <(includes_of "$file")
  done < <(source_files "$folder")

  # Every source of the folder is in its explicit list.
  [ -d "$folder" ] || continue
  while IFS= read -r cpp; do
    rel="${cpp#"$folder"/}"
    grep -qE "(^|[[:space:](])${rel//./\\.}([[:space:])]|$)" "$folder/CMakeLists.txt" 2>/dev/null ||
      report "$cpp: not in $folder/CMakeLists.txt (add it to the target_sources list)"
  done < <(find "$folder" -type f -name '*.cpp' | sort)
done

if [ "$failures" -gt 0 ]; then
  echo "check_includes: $failures broken rule(s); see docs/architecture.md" >&2
  exit 1
fi
echo "check_includes: the include rules hold (${#game_folders[@]} game folders)"
