#!/usr/bin/env bash
# Checks the includes of the sources against the library's layers, and fails naming each
# offending file and line. The layers are the build's: its layers file (layers.txt in a
# configured build folder) says which target each library file belongs to and which
# layers each target links.
# - a file of a layer includes only files of its own layer and of the layers its target
#   links, directly or through another: the platform layer nothing of the subsystems,
#   each subsystem none built after it, subsystems 3 and 4 nothing of each other;
# - every library file belongs to a layer;
# - a public header includes no private file, which an installed package would lack;
# - no files include each other in a loop.
# Usage: scripts/check-layering.sh [source root, default: this tree]
#                                  [layers file, default: <source root>/build/default/layers.txt]
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root"
layers="${2:-build/default/layers.txt}"
if [ ! -f "$layers" ]; then
  echo "check-layering: no layers file $layers; configure a build first (cmake --preset default)" >&2
  exit 1
fi

shopt -s globstar nullglob
files=()
for file in src/cpp/**/*.cpp src/cpp/**/*.hpp tests/cpp/**/*.cpp tests/cpp/**/*.hpp \
            bench/**/*.cpp bench/**/*.hpp examples/**/*.cpp examples/**/*.hpp \
            fuzz/**/*.cpp fuzz/**/*.hpp; do
  files+=("$file")
done
if [ ${#files[@]} -eq 0 ]; then
  echo "check-layering: no sources under $(pwd)" >&2
  exit 1
fi

listing="$(mktemp)"
trap 'rm -f "$listing"' EXIT
printf '%s\n' "${files[@]}" > "$listing"

# Angle includes are searched in the include folders the targets give; quoted ones in
# the including file's own folder first. Includes of files outside the tree (the
# standard library, Boost) resolve to nothing and are not checked.
{ grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^>"]+[>"]' "${files[@]}" || true; } |
awk -v listing="$listing" -v layers="$layers" '
function normalize(path,    parts, count, i, out, depth, stack) {
   count = split(path, parts, "/")
   depth = 0
   for (i = 1; i <= count; ++i) {
      if (parts[i] == "" || parts[i] == ".")
         continue
      if (parts[i] == ".." && depth > 0 && stack[depth] != "..")
         --depth
      else
         stack[++depth] = parts[i]
   }
   out = ""
   for (i = 1; i <= depth; ++i)
      out = out (i > 1 ? "/" : "") stack[i]
   return out
}
function folderOf(path) {
   return sub(/\/[^\/]*$/, "", path) ? path : "."
}
function resolve(file, quoted, name,    candidate, i) {
   if (quoted) {
      candidate = normalize(folderOf(file) "/" name)
      if (candidate in exists)
         return candidate
   }
   for (i = 1; i <= includeFolderCount; ++i) {
      candidate = normalize(includeFolders[i] "/" name)
      if (candidate in exists)
         return candidate
   }
   return ""
}
# The test hook library is no layer of the library, but its header is public to the tests.
function isPublic(path) {
   return publicFile[path] || path ~ /^tests\/cpp\/hooks\/include\//
}
function layerName(layer) {
   return layerNumber[layer] == 0 ? layerTitle[layer] : "subsystem " layerNumber[layer] " (" layerTitle[layer] ")"
}
# Whether the layer links the other, directly or through layers it links.
function standsOn(layer, other,    i) {
   if (layer == other)
      return 1
   for (i = 1; i <= linkCount[layer]; ++i)
      if (standsOn(linked[layer, i], other))
         return 1
   return 0
}
# What the layer stands on, in words: "stands only on the platform layer and subsystems 1
# and 2".
function footing(layer,    n, i, other, platform, numbers, count, out) {
   platform = 0
   count = 0
   for (n = 0; n <= maxNumber; ++n) {
      other = layerOfNumber[n]
      if (other == "" || other == layer || !standsOn(layer, other))
         continue
      if (n == 0)
         platform = 1
      else
         numbers[++count] = n
   }
   if (!platform && count == 0)
      return "stands on no other layer"
   out = "stands only on " (platform ? "the platform layer" : "")
   if (count > 0) {
      out = out (platform ? " and " : "") (count > 1 ? "subsystems " : "subsystem ")
      for (i = 1; i <= count; ++i)
         out = out numbers[i] (i == count ? "" : i == count - 1 ? " and " : ", ")
   }
   return out
}
function report(file, line, name, why) {
   printf "%s:%d: includes %s, %s\n", file, line, name, why
   ++failures
}
# Depth first over the include graph; an edge back to a file on the path closes a loop.
function visit(file,    i, target, j, loop) {
   state[file] = 1
   onPath[++pathLength] = file
   for (i = 1; i <= edgeCount[file]; ++i) {
      target = edgeTarget[file, i]
      pathLine[pathLength] = edgeLine[file, i]
      if (state[target] == 1) {
         loop = ""
         for (j = pathLength; j >= 1 && onPath[j] != target; --j)
            ;
         for (; j <= pathLength; ++j)
            loop = loop sprintf("\n  %s:%d includes %s", onPath[j], pathLine[j], j < pathLength ? onPath[j + 1] : target)
         printf "%s:%d: includes %s, which leads back to it in a loop:%s\n", file, edgeLine[file, i], target, loop
         ++failures
      } else if (state[target] == 0) {
         visit(target)
      }
   }
   --pathLength
   state[file] = 2
}
BEGIN {
   FS = "\t"
   while ((getline record < layers) > 0) {
      split(record, field, "\t")
      if (field[1] == "layer") {
         layerNumber[field[2]] = field[3] + 0
         layerTitle[field[2]] = field[4]
         layerOfNumber[field[3] + 0] = field[2]
         if (field[3] + 0 > maxNumber)
            maxNumber = field[3] + 0
      } else if (field[1] == "link") {
         linked[field[2], ++linkCount[field[2]]] = field[3]
      } else if (field[1] == "include") {
         if (!(field[2] in includeFolderSeen)) {
            includeFolderSeen[field[2]] = 1
            includeFolders[++includeFolderCount] = field[2]
         }
      } else if (field[1] == "file") {
         layerOf[field[4]] = field[2]
         publicFile[field[4]] = field[3] == "public"
      }
   }
   # The tests include their own helpers from tests/cpp, and the hook library from its
   # include folder.
   includeFolders[++includeFolderCount] = "tests/cpp/hooks/include"
   includeFolders[++includeFolderCount] = "tests/cpp"
   while ((getline entry < listing) > 0) {
      exists[entry] = 1
      order[++fileCount] = entry
      if (entry ~ /^src\/cpp\// && !(entry in layerOf)) {
         printf "%s: belongs to no layer of the build; add it to the target of its subsystem\n", entry
         ++failures
      }
   }
   FS = " "
}
{
   # file:line:#include <name> or "name"
   file = $0; sub(/:.*/, "", file)
   rest = substr($0, length(file) + 2)
   line = rest; sub(/:.*/, "", line)
   text = substr(rest, length(line) + 2)
   quoted = text ~ /include[[:space:]]*"/
   name = text; sub(/^[^<"]*[<"]/, "", name); sub(/[>"].*$/, "", name)
   target = resolve(file, quoted, name)
   shown = quoted ? "\"" name "\"" : "<" name ">"

   from = layerOf[file]
   to = layerOf[target]
   if (from != "" && to != "" && !standsOn(from, to))
      report(file, line, shown, "a file of " layerName(to) ", but " layerName(from) " " footing(from) \
             (layerNumber[to] > layerNumber[from] ? ", and calls no layer built after it" : "") \
             " (" from " does not link " to ")")
   if (isPublic(file) && target != "" && !isPublic(target))
      report(file, line, shown, "a private file, from a public header")

   if (target != "") {
      ++edgeCount[file]
      edgeTarget[file, edgeCount[file]] = target
      edgeLine[file, edgeCount[file]] = line
   }
}
END {
   for (i = 1; i <= fileCount; ++i)
      if (state[order[i]] == 0)
         visit(order[i])
   if (failures > 0) {
      printf "Layering check: %d fault(s)\n", failures
      exit 1
   }
   printf "Layering check: %d files, their includes keep the layers\n", fileCount
}'
