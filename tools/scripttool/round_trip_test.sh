#!/bin/sh
# scripttool round trip: a text script into stored records, a session data
# file and a resource chain and back to the same text; a bad line exits 2
# naming its line; no conversion writes over its own input.
set -eu
tool="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf 'cut\r\npaste left 10 top 20\nfloating_opacity 0.5\nundo\n' > "$dir/in.txt"
printf 'cut\npaste left 10 top 20\nfloating_opacity    0.50000\nundo\n' > "$dir/expected.txt"
"$tool" import "$dir/in.txt" "$dir/in.rec"
"$tool" export "$dir/in.rec" "$dir/out.txt"
cmp "$dir/out.txt" "$dir/expected.txt"
"$tool" import-session "$dir/in.txt" "$dir/s.dat" "one"
"$tool" export-session "$dir/s.dat" "one" "$dir/session.txt"
cmp "$dir/session.txt" "$dir/expected.txt"
"$tool" dump "$dir/s.dat" | grep -q '"one"  length 40'
id=$("$tool" import-chain "$dir/in.txt" "$dir/lib.rsrc")
"$tool" export-chain "$dir/lib.rsrc" "$id" "$dir/chain.txt"
cmp "$dir/chain.txt" "$dir/expected.txt"
# A last line without its line end is not read.
printf 'cut\nundo' > "$dir/cut.txt"
"$tool" import "$dir/cut.txt" "$dir/cut.rec"
"$tool" export "$dir/cut.rec" "$dir/cut_out.txt"
printf 'cut\n' | cmp "$dir/cut_out.txt" -
printf 'cut\nCut\n' > "$dir/bad.txt"
status=0
"$tool" import "$dir/bad.txt" "$dir/bad.rec" 2> "$dir/err.txt" || status=$?
test "$status" -eq 2
grep -q 'bad.txt:2: script error 2' "$dir/err.txt"
grep -q '^scripttool: .*bad.txt:2: script error 2' "$dir/err.txt"
# Writing over the file read is refused and leaves it as it was, through a
# symbolic link too.
cp "$dir/in.txt" "$dir/keep.txt"
ln -s keep.txt "$dir/link.txt"
for out in keep.txt link.txt; do
  status=0
  "$tool" import "$dir/keep.txt" "$dir/$out" 2> "$dir/err.txt" || status=$?
  test "$status" -eq 1
  grep -q "^scripttool: .*$out: is also the file read" "$dir/err.txt"
  cmp "$dir/keep.txt" "$dir/in.txt"
done
status=0
"$tool" import-session "$dir/keep.txt" "$dir/keep.txt" one 2> /dev/null || status=$?
test "$status" -eq 1
cmp "$dir/keep.txt" "$dir/in.txt"
