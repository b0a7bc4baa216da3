#!/usr/bin/env bash
# zevok-render's command line: fractal files in and out, --info, --log, and its exit codes.
set -uo pipefail
render=$1
here="$(cd "$(dirname "$0")" && pwd)"
out=$(mktemp -d)
trap 'chmod -R u+w "$out"; rm -rf "$out"' EXIT
cd "$out"
fail=0
check() { # name, condition
  if eval "$2"; then echo "ok   $1"; else echo "FAIL $1"; fail=1; fi
}

"$render" "$here/x4_zoom.ini" --info > info.txt
check "--info prints every key once" '[ "$(wc -l < info.txt)" = 615 ]'
check "--info index and views" 'grep -qx "Index=1" info.txt && grep -qx "ValuesThisIteration.TopX=-0.3" info.txt'
check "--info limit and gradient" 'grep -qx "Count=200" info.txt && grep -qx "Gradient.600=254,254,254" info.txt'
check "--info renders nothing" '[ ! -e zevok-render.bmp ]'

"$render" "$here/x4_zoom.ini" --max-iteration 50 -o a.bmp --save a.ini --log a.txt > /dev/null
"$render" a.ini --info > saved.txt
check "options override the loaded values" 'grep -qx "Count=50" saved.txt'
check "the saved file keeps the loaded view" 'grep -qx "ValuesThisIteration.BottomY=0.45" saved.txt'
check "the log holds load, render, export and save" \
  '[ "$(grep -c -- "-------------------------------------" a.txt)" = 4 ] && head -1 a.txt | grep -q "^Loaded file : " && grep -q "^Drawing Mandelbrot4" a.txt && grep -q "^Picture Exported: a.bmp" a.txt && grep -q "^File Saved : a.ini" a.txt'
check "log lines end with CR LF" '[ "$(grep -c $'"'"'\r$'"'"' a.txt)" = "$(wc -l < a.txt)" ]'

printf '[ValuesThisIteration]\r\nTopX=1E400\r\n' > overflow.ini
"$render" overflow.ini -o o.bmp > /dev/null 2> err.txt; code=$?
check "a load error exits 1 with its text" '[ $code = 1 ] && grep -q "Floating point overflow." err.txt && [ ! -e o.bmp ]'

"$render" --max-iteration 0 > /dev/null 2> err.txt; code=$?
check "a bad argument exits 2 with the usage" '[ $code = 2 ] && grep -q "^usage: zevok-render" err.txt'
"$render" --view 1,2,3 > /dev/null 2>&1; code=$?
check "a short view is a bad argument" '[ $code = 2 ]'

# Too little memory for the render's maps (an address-space limit the loader still fits in):
# the reason and exit 1, never an abort with a core dump.
(ulimit -v 12000; "$render" -o oom.bmp > /dev/null 2> err.txt); code=$?
check "running out of memory exits 1 with the reason" '[ $code = 1 ] && grep -qx "zevok-render: out of memory" err.txt && [ ! -e oom.bmp ]'

"$render" -o missing/dir/x.bmp > /dev/null 2> err.txt; code=$?
check "an output in a missing folder exits 1" '[ $code = 1 ] && grep -q "Cannot create file" err.txt && [ ! -e missing ]'
printf 'keep' > ro.bmp && chmod 444 ro.bmp
"$render" -o ro.bmp > /dev/null 2> err.txt; code=$?
check "a read-only output exits 1 and stays as it was" '[ $code = 1 ] && [ "$(cat ro.bmp)" = keep ] && [ "$(ls | grep -c "ro.bmp")" = 1 ]'
"$render" --help > help.txt; code=$?
check "--help prints the usage and every option, exit 0" \
  '[ $code = 0 ] && head -1 help.txt | grep -q "^usage: zevok-render" && for o in --info --function --view --max-iteration --filter --threads -o --map --save --log --help --version; do grep -q -- "^  $o" help.txt || exit 1; done'
"$render" --version > version.txt; code=$?
check "--version prints the version, exit 0" '[ $code = 0 ] && grep -Eqx "zevok-render [0-9]+\.[0-9]+\.[0-9]+\.[0-9]+" version.txt'

"$render" "$here/x4_zoom.ini" --max-iteration 60 --filter blurry -o p.png --save p.ini > /dev/null
check "a .png output is a PNG" '[ "$(head -c 8 p.png | od -An -tx1 | tr -d " \n")" = 89504e470d0a1a0a ]'
"$render" p.png --info > png-info.txt
"$render" p.ini --info > ini-info.txt
check "a PNG carries the fractal file of its state" 'cmp -s png-info.txt ini-info.txt && grep -qx "Count=60" png-info.txt'
"$render" p.png --filter blurry -o again.bmp > /dev/null
"$render" p.ini --filter blurry -o p.bmp > /dev/null
check "a PNG renders as the fractal file it carries" 'cmp -s again.bmp p.bmp'

# Each field of --view lands in its own place.
"$render" --view 1.5,-2.25,1.125,-1.0625,0.25,0.375 --save v.ini -o v.bmp > /dev/null
"$render" v.ini --info > v.txt
check "--view sets TopX, BottomX, TopY, BottomY, dx, dy in that order" \
  'grep -qx "ValuesThisIteration.TopX=1.5" v.txt && grep -qx "ValuesThisIteration.BottomX=-2.25" v.txt && grep -qx "ValuesThisIteration.TopY=1.125" v.txt && grep -qx "ValuesThisIteration.BottomY=-1.0625" v.txt && grep -qx "ValuesThisIteration.dx=0.25" v.txt && grep -qx "ValuesThisIteration.dy=0.375" v.txt'
# Inputs that are missing, no regular file or too large; empty output names; blanks in numbers.
mkfifo fifo.ini
for input in missing.ini fifo.ini /dev/zero .; do
  "$render" "$input" -o in.bmp > /dev/null 2> err.txt; code=$?
  check "input $input exits 1 with the reason" '[ $code = 1 ] && grep -q "^zevok-render: Cannot open file" err.txt && [ ! -e in.bmp ]'
done
"$render" -o x.bmp --save fifo.ini > /dev/null 2> err.txt; code=$?
check "saving to a FIFO exits 1 at once" '[ $code = 1 ] && grep -q "Unable to write to fifo.ini" err.txt'
for opt in -o --map --save --log; do
  "$render" $opt "" > /dev/null 2> err.txt; code=$?
  check "an empty $opt name is a usage error" '[ $code = 2 ] && grep -q "^usage:" err.txt'
done
"$render" --max-iteration " 5" -o b1.bmp > /dev/null; c1=$?
"$render" --max-iteration "5 " -o b2.bmp > /dev/null; c2=$?
check "blanks around a number count alike on both sides" '[ $c1 = 0 ] && [ $c2 = 0 ] && cmp -s b1.bmp b2.bmp'
exit $fail
