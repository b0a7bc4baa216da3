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
check "a read-only output exits 1 and stays as it was" '[ $code = 1 ] && [ "$(cat ro.bmp)" = keep ] && [ "$(ls | grep -c "ro.bmp")" = 1 ] && [ -z "$(ls -A | grep "^\.zevok-")" ]'
# SIGTERM while the picture renders: the BMP begun as its rows are drawn goes, the old file
# stays, and the program ends by the signal. Waited for: the temporary file appearing.
mkdir term && printf 'keep' > term/e.bmp
(cd term && exec "$render" --deep --center -0.75,0.01 --pixel 1e-4 --max-iteration 20000000 --threads 1 -o e.bmp > /dev/null 2>&1) &
job=$!
for _ in $(seq 600); do ls -A term | grep -q '^\.zevok-' && break; sleep 0.05; done
appeared=$(ls -A term | grep -c '^\.zevok-')
kill -TERM $job; wait $job; code=$?
check "SIGTERM mid-render leaves the old BMP and nothing else" '[ "$appeared" = 1 ] && [ $code = 143 ] && [ "$(cat term/e.bmp)" = keep ] && [ "$(ls -A term)" = e.bmp ]'
# Two SIGTERMs at once, as timeout(1) sends them: the second, taken on another thread while
# the first one's handler runs, must not end the program before the file is gone. Five tries,
# since the two may also come one after the other.
leftover=0 codes=
for _ in 1 2 3 4 5; do
  rm -rf term2 && mkdir term2 && printf 'keep' > term2/e.bmp
  (cd term2 && exec "$render" --deep --center -0.75,0.01 --pixel 1e-4 --max-iteration 20000000 --threads 1 -o e.bmp > /dev/null 2>&1) &
  job=$!
  for _ in $(seq 600); do ls -A term2 | grep -q '^\.zevok-' && break; sleep 0.02; done
  kill -TERM $job; kill -TERM $job; wait $job; codes="$codes $?"
  [ "$(ls -A term2)" = e.bmp ] && [ "$(cat term2/e.bmp)" = keep ] || leftover=$((leftover + 1))
done
check "two SIGTERMs at once leave the old BMP and nothing else (exits:$codes)" '[ $leftover = 0 ] && (for c in $codes; do [ $c = 143 ] || exit 1; done)'
"$render" --help > help.txt; code=$?
check "--help prints the usage and every option, exit 0" \
  '[ $code = 0 ] && head -1 help.txt | grep -q "^usage: zevok-render" && (for o in --info --function --view --max-iteration --filter --threads "-o" --format --map --save --log "-h, --help" --version; do grep -q -- "^  $o " help.txt || exit 1; done)'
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
"$render" "$here/x4_zoom.ini" --max-iteration 60 -o w.png > /dev/null
"$render" "$here/x4_zoom.ini" --max-iteration 60 --size 800x600 --threads 1 -o s.png > /dev/null
"$render" "$here/x4_zoom.ini" --max-iteration 60 --format png -o - > o.png
check "one PNG writer: the window's picture, a picture of its size and standard output" \
  'cmp -s w.png s.png && cmp -s w.png o.png'

# Each field of --view lands in its own place.
"$render" --view 1.5,-2.25,1.1875,-1.0625,0.0046875,0.00375 --save v.ini -o v.bmp > /dev/null
"$render" v.ini --info > v.txt
check "--view sets TopX, BottomX, TopY, BottomY, dx, dy in that order" \
  'grep -qx "ValuesThisIteration.TopX=1.5" v.txt && grep -qx "ValuesThisIteration.BottomX=-2.25" v.txt && grep -qx "ValuesThisIteration.TopY=1.1875" v.txt && grep -qx "ValuesThisIteration.BottomY=-1.0625" v.txt && grep -qx "ValuesThisIteration.dx=0.0046875" v.txt && grep -qx "ValuesThisIteration.dy=0.00375" v.txt'
# Inputs that are missing, no regular file or too large; empty output names; blanks in numbers.
mkfifo fifo.ini
for input in missing.ini fifo.ini /dev/zero .; do
  "$render" "$input" -o in.bmp > /dev/null 2> err.txt; code=$?
  check "input $input exits 1 with the reason" '[ $code = 1 ] && grep -q "^zevok-render: Cannot open file" err.txt && [ ! -e in.bmp ]'
done
"$render" -o x.bmp --save fifo.ini > /dev/null 2> err.txt; code=$?
check "saving to a FIFO without a reader exits 1 at once with the reason" \
  '[ $code = 1 ] && grep -qx "zevok-render: Cannot write to \"fifo.ini\". No process reads the pipe." err.txt'
for opt in -o --map --save --log; do
  "$render" $opt "" > /dev/null 2> err.txt; code=$?
  check "an empty $opt name is a usage error" '[ $code = 2 ] && grep -qx "zevok-render: $opt: needs a file name" err.txt && grep -q "^usage:" err.txt'
done
"$render" --max-iteration " 5" -o b1.bmp > /dev/null; c1=$?
"$render" --max-iteration "5 " -o b2.bmp > /dev/null; c2=$?
check "blanks around a number count alike on both sides" '[ $c1 = 0 ] && [ $c2 = 0 ] && cmp -s b1.bmp b2.bmp'
ln -s target.ini link.ini # a link to a file that does not exist yet
ln -s f2.png frame-link.txt # a link to a frame that does not exist yet
# Bad arguments: the reason first, naming the option and the value, then the usage line, exit 2,
# and nothing written. (TopX - BottomX must be 800 dx to the rounding of 15 digits.)
while IFS='|' read -r want args; do
  [ -z "$want" ] && continue
  eval "set -- $args"
  "$render" "$@" > out.txt 2> err.txt; code=$?
  check "argument error: $args" \
    '[ $code = 2 ] && [ "$(head -1 err.txt)" = "zevok-render: $want" ] && sed -n 2p err.txt | grep -q "^usage: zevok-render" && [ ! -s out.txt ] && [ ! -e zevok-render.bmp ]'
done << 'TABLE'
--max-iteration: 600 is not within 1..599|--max-iteration 600
--max-iteration: 0 is not within 1..599|--max-iteration=0
--max-iteration: 5x is not a number|--max-iteration 5x
--function: x3 is not x2 or x4|--function x3
--view: needs six numbers|--view 1,2,3
--view: needs six numbers|--view 1,2,3,4,5,6,7
--view: abc is not a number|--view=1.5,-2.5,1.5,-1.5,abc,0.005
--view: DX and DY must be positive|--view 1.5,-2.5,1.5,-1.5,0.005,-0.005
--view: DX and DY must be positive|--view 1.5,-2.5,1.5,-1.5,0,0.005
--view: TOPX - BOTTOMX is not 800 DX|--view 1.5,-2.5,1.5,-1.5,0.01,0.005
--view: TOPX - BOTTOMX is not 800 DX|--view -2.5,1.5,1.5,-1.5,0.005,0.005
--view: TOPY - BOTTOMY is not 600 DY|--view 1.5,-2.5,1.5,-1.5,0.005,0.004
--threads: -1 is not a count|--threads -1
--threads: many is not a count|--threads=many
--filter: sharpen is not auto, inverse, blurry or colorblur|--filter sharpen
--format: gif is not bmp or png|--format gif
unknown option --bogus|--bogus
unknown option -x|-x
--view: needs a value|--view
--info: takes no value|--info=yes
unexpected argument b.ini (one fractal file at most)|a.ini b.ini
--info: needs a fractal file to print|--info
--map a.bmp: the same file as -o|-o a.bmp --map a.bmp
--log ./a.bmp: the same file as -o|-o a.bmp --log ./a.bmp
--save link.ini: the same file as --map|--map target.ini --save link.ini
--log /dev/stdout: the same file as -o|-o - --log /dev/stdout
--frames: x10 is not a number|--frames x10
--max-iteration: 0x10 is not a number|--max-iteration 0x10
--threads: $8 is not a count|--threads '$8'
--size: 8x0x8 is not WIDTHxHEIGHT|--size 8x0x8
--frame-range: 1-x2 is not A-B with 1 <= A <= B|--frame-range 1-x2
--shard: 1/0x3 is not I/K with 1 <= I <= K|--shard 1/0x3
--log f1.png: the same file as frame 1 (f1.png)|--zoom-to -0.743,-0.747,0.1145,0.1115,5e-6,5e-6 --frames 3 -o f%d.png --log f1.png
--log frame-link.txt: the same file as frame 2 (./f2.png)|--zoom-to -0.743,-0.747,0.1145,0.1115,5e-6,5e-6 --frames 3 -o ./f%d.png --log frame-link.txt
--log f2.bmp.ini: the same file as frame 2 (f2.bmp.ini)|--zoom-to -0.743,-0.747,0.1145,0.1115,5e-6,5e-6 --frames 3 -o f%d.bmp --log f2.bmp.ini
--log f3.png: the same file as frame 3 (f3.png)|--zoom-to -0.743,-0.747,0.1145,0.1115,5e-6,5e-6 --frames 3 --frame-range 1-1 -o f%d.png --log f3.png
--map: the grid of 32769 x 32769 counts needs 4.3 GB of memory, past the bound of 4 GB|--size 8192x8192 --supersample 4 --map big.map
--frame-range: the movie has 12 frames|--zoom-to -0.743,-0.747,0.1145,0.1115,5e-6,5e-6 --frames 12 --frame-range 10-13 -o f%d.png
--center: needs --deep|--center 0,1
--pixel: needs --deep|--pixel 1e-5
--deep: takes no value|--deep=1
--center: needs RE,IM|--deep --center 5
--center: abc is not a number|--deep --center abc,1
--center: 1.2.3 is not a number|--deep --center=0,1.2.3
--pixel: -1e-5 is not a number above 0|--deep --pixel -1e-5
--pixel: 0 is not a number above 0|--deep --pixel 0
--pixel: 1e-4901 is finer than the finest spacing, 1e-4900|--deep --pixel 1e-4901
--pixel: 1e-999999999 is finer than the finest spacing, 1e-4900|--deep --pixel 1e-999999999
--pixel: 1e-1234567890 is finer than the finest spacing, 1e-4900|--deep --pixel 1e-1234567890
--pixel: -1e-1234567890 is not a number above 0|--deep --pixel -1e-1234567890
--max-iteration: 1000000001 is not within 1..1000000000|--deep --max-iteration 1000000001
--max-iteration: 1000 is not within 1..599|--max-iteration 1000
TABLE

# What parses: -h, --option=value, and -- before a name that starts with a dash.
"$render" -h > h.txt; code=$?
check "-h prints the help, exit 0" '[ $code = 0 ] && head -1 h.txt | grep -q "^usage: zevok-render"'
"$render" --max-iteration=50 --function=x4 --save=eq.ini -o=eq.bmp > /dev/null 2>&1; code=$?
check "-o takes no =value (it is a short option)" '[ $code = 2 ]'
"$render" --max-iteration=50 --function=x4 --save=eq.ini -o eq.bmp > /dev/null; code=$?
"$render" eq.ini --info > eq.txt
check "--option=value sets the option" '[ $code = 0 ] && grep -qx "Count=50" eq.txt && grep -qx "Index=1" eq.txt'
cp eq.ini ./-dash.ini
"$render" --info -- -dash.ini > dash.txt; code=$?
check "-- ends the options" '[ $code = 0 ] && cmp -s dash.txt eq.txt'
# A view printed with 15 digits reads back as the same view (the corners agree to rounding).
"$render" --view 1.10000000000001,1.1,0.05,0.0499999999999925,1.25e-17,1.25e-17 -o deep.bmp > /dev/null 2> err.txt; code=$?
check "a deep view in 15 digits is accepted" '[ $code = 0 ]'
# Past the wall (neighbouring cells the same double) the exact mode says so once and names
# --deep; a view just short of it says nothing.
check "a view past the wall warns once, naming --deep" \
  '[ "$(grep -c "warning: .*--deep" err.txt)" = 1 ] && [ "$(wc -l < err.txt)" = 1 ]'
"$render" --view 1.1000000000002,1.1,0.05,0.04999999999985,2.5e-16,2.5e-16 -o near.bmp > /dev/null 2> err.txt
check "a view short of the wall renders without a warning" '[ ! -s err.txt ]'
"$render" --view 1.1,1.1,0.05,0.05,1.25e-19,1.25e-19 --size 16x12 --supersample 2 -o wall.png > /dev/null 2> err.txt
check "a picture past the wall warns once" '[ "$(grep -c "warning: .*--deep" err.txt)" = 1 ]'
"$render" --view 1.1,1.1,0.05,0.05,2.5e-19,2.5e-19 --zoom-to 1.1,1.1,0.05,0.05,1.25e-19,1.25e-19 --frames 4 --size 16x12 -o "wall%d.bmp" --quiet 2> err.txt
check "a movie past the wall warns once, not every frame" '[ "$(grep -c "warning: .*--deep" err.txt)" = 1 ] && [ -e wall4.bmp ]'

# Inputs that are no fractal file: exit 1, nothing written.
"$render" -o pic.bmp > /dev/null
head -c 1000000 "$render" > program.bin # a binary of its own, under the size bound
for input in pic.bmp program.bin; do
  "$render" "$input" -o none.bmp > /dev/null 2> err.txt; code=$?
  check "$(basename "$input") is not a fractal file" '[ $code = 1 ] && grep -qx "zevok-render: Cannot open file \"$input\". It is not a fractal file." err.txt && [ ! -e none.bmp ]'
done
"$render" -o nochunk.png --format bmp > /dev/null
mv nochunk.png nochunk.bmp && "$render" --format png -o plain.png > /dev/null
# A signature alone, and a picture whose header fails its CRC, are damaged PNGs: said so.
printf '\x89PNG\r\n\x1a\n' > fake.png
cp plain.png badheader.png && printf '\x01' | dd of=badheader.png bs=1 seek=16 conv=notrunc 2> /dev/null
for input in fake.png badheader.png; do
  "$render" "$input" -o none.bmp > /dev/null 2> err.txt; code=$?
  check "$input is a damaged PNG: exit 1" '[ $code = 1 ] && grep -q "\"$input\". The PNG is damaged" err.txt && [ ! -e none.bmp ]'
done

# Standard output, pipes and devices are written as they are; regular files stay atomic.
"$render" -o file.bmp > /dev/null
"$render" -o - | cmp -s - file.bmp; code=$?
check "-o - writes the same picture to standard output" '[ $code = 0 ]'
"$render" -o - --format png | head -c 8 | od -An -tx1 | tr -d ' \n' > sig.txt
check "--format png to standard output is a PNG" '[ "$(cat sig.txt)" = 89504e470d0a1a0a ]'
"$render" -o f2.png --format bmp > /dev/null
check "--format bmp overrides the .png ending" '[ "$(head -c 2 f2.png)" = BM ] && cmp -s f2.png file.bmp'
"$render" -o m.bmp --map m.map > /dev/null
"$render" -o m2.bmp --map /dev/stdout | cmp -s - m.map; code=$?
check "--map /dev/stdout writes the map to standard output" '[ $code = 0 ]'
"$render" -o /dev/null --save /dev/stdout > saved.txt; code=$?
check "--save /dev/stdout writes the fractal file, and no name is printed" '[ $code = 0 ] && head -1 saved.txt | grep -q "^\[Function\]" && ! grep -q "/dev/null" saved.txt'
# A fractal file is never saved over a picture: refused, the picture byte for byte as it was.
"$render" -o keep.png > /dev/null && cp keep.png keep-before.png
"$render" -o keep.bmp > /dev/null && cp keep.bmp keep-before.bmp
for pic in keep.png keep.bmp; do
  "$render" -o x.bmp --save "$pic" > /dev/null 2> err.txt; code=$?
  check "--save over $pic is refused and leaves it" '[ $code = 1 ] && grep -qx "zevok-render: $pic is a picture, not a fractal file; it is left as it is." err.txt && cmp -s "$pic" "${pic%.*}-before.${pic#*.}"'
done
"$render" -o x.bmp --save missing/s.ini > /dev/null 2> err.txt; code=$?
check "--save failing says why" '[ $code = 1 ] && grep -qx "zevok-render: Unable to write to missing/s.ini. No such file or directory." err.txt && [ ! -e missing ]'
mkfifo pipe.bmp
(cat pipe.bmp > fromfifo.bmp) &
reader=$!
# The reader may not have opened the pipe yet (a loaded machine), and a pipe nobody reads fails
# at once: tried again for a while. Failing, a write end of our own lets the reader end.
for try in $(seq 50); do
  "$render" -o pipe.bmp > /dev/null 2> err.txt; code=$?
  [ $code = 1 ] && grep -q "No process reads the pipe" err.txt || break
  sleep 0.1
done
[ $code = 0 ] || : > pipe.bmp
wait $reader
check "a FIFO with a reader gets the picture" '[ $code = 0 ] && cmp -s fromfifo.bmp file.bmp && [ -p pipe.bmp ]'
start=$(date +%s)
"$render" -o pipe.bmp > /dev/null 2> err.txt; code=$?
check "a FIFO without a reader fails at once with its reason" \
  '[ $code = 1 ] && [ $(( $(date +%s) - start )) -lt 5 ] && grep -qx "zevok-render: Cannot write to \"pipe.bmp\". No process reads the pipe." err.txt && [ -p pipe.bmp ]'
"$render" -o /dev/full > /dev/null 2> err.txt; code=$?
check "a write error on a device exits 1 with the reason" '[ $code = 1 ] && grep -qx "zevok-render: Cannot write to \"/dev/full\". No space left on device." err.txt'
"$render" -o - > /dev/full 2> err.txt; code=$?
check "a write error on standard output exits 1" '[ $code = 1 ] && grep -q "Cannot write to standard output. No space left on device." err.txt'
# Whatever goes to standard output: a full device is an error, not a silent success.
while IFS='|' read -r what args; do
  eval "set -- $args"
  "$render" "$@" > /dev/full 2> err.txt; code=$?
  check "$what to a full standard output exits 1 with the reason" \
    '[ $code = 1 ] && grep -qx "zevok-render: Cannot write to standard output. No space left on device." err.txt'
done << 'TABLE'
--info|"$here/x4_zoom.ini" --info
the picture's name|-o full.bmp
--help|--help
--version|--version
a frame's name|--zoom-to -0.743,-0.747,0.1145,0.1115,5e-6,5e-6 --frames 2 --size 8x6 -o full%d.bmp
TABLE
"$render" -o /dev/null --map /dev/null --log /dev/null > /dev/null 2> err.txt; code=$?
check "devices such as /dev/null take several outputs" '[ $code = 0 ] && [ ! -s err.txt ]'
"$render" -o kept.bmp > /dev/null
cp kept.bmp f1.bmp
"$render" --zoom-to -0.743,-0.747,0.1145,0.1115,5e-6,5e-6 --frames 2 --size 8x6 -o 'f%d.bmp' --log f1.bmp > /dev/null 2> err.txt; code=$?
check "a log over a frame that is there is refused, the frame untouched" '[ $code = 2 ] && cmp -s f1.bmp kept.bmp && [ ! -e f2.bmp ]'
# Deep views: their text kept whole in the fractal file and the PNG, each rendering again cell
# for cell; the log names them; a movie's first and last frames are its two views.
"$render" --deep --center -0.1,0.9 --pixel 2.5e-45 --max-iteration 700 --size 40x30 -o deep.png --save deep.ini --map deep.map --log deep.txt > /dev/null 2> err.txt; code=$?
check "a deep picture past the wall renders without a warning" '[ $code = 0 ] && [ ! -s err.txt ] && [ -s deep.map ]'
"$render" deep.ini --info > deep-info.txt
check "the deep view is saved beside its nearest doubles" \
  'grep -qx "DeepView.Re=-1e-1" deep-info.txt && grep -qx "DeepView.Im=9e-1" deep-info.txt && grep -qx "DeepView.Pixel=2.5e-45" deep-info.txt && grep -qx "DeepView.Count=700" deep-info.txt && grep -qx "ValuesThisIteration.dx=2.5E-45" deep-info.txt && grep -qx "Count=599" deep-info.txt'
"$render" deep.png --size 40x30 --map again.map -o again.bmp > /dev/null
"$render" --deep --center 0,1 --pixel 1e-4900 --max-iteration 3 --size 8x6 --save finest.ini -o finest.bmp > /dev/null 2> err.txt; code=$?
check "the finest spacing, 1e-4900, renders" '[ $code = 0 ] && [ ! -s err.txt ] && [ -s finest.bmp ] && grep -q "^Pixel=1e-4900" finest.ini'
sed 's/^Pixel=1e-4900/Pixel=9e-4901/' finest.ini > finer.ini
"$render" finer.ini --deep --size 8x6 -o finer.bmp > finer.txt 2> err.txt; code=$?
check "a file past the finest spacing is refused, naming the file and the bound" \
  '[ $code = 1 ] && [ "$(cat err.txt)" = "zevok-render: Cannot open file \"finer.ini\". [DeepView] Pixel: the pixel spacing is finer than the finest, 1e-4900." ] && [ ! -s finer.txt ] && [ ! -e finer.bmp ]'
check "a deep PNG renders again cell for cell" 'cmp -s deep.map again.map'
check "the log names the deep view's centre, spacing and limit" \
  'tr -d "\r" < deep.txt > deep-lf.txt && grep -qx "Centre Re :-1e-1" deep-lf.txt && grep -qx "Centre Im :9e-1" deep-lf.txt && grep -qx "Pixel spacing :2.5e-45" deep-lf.txt && grep -qx "Iteration limit :701" deep-lf.txt'
"$render" --deep "$here/x4_zoom.ini" --max-iteration 1000000000 --info > deep-x4.txt; code=$?
check "an exact file given with --deep is taken as a deep view, limits up to 10^9" \
  '[ $code = 0 ] && grep -q "^DeepView.Pixel=" deep-x4.txt && grep -qx "DeepView.Count=1000000000" deep-x4.txt && grep -qx "Index=1" deep-x4.txt'
# Near c = i, a point with structure at every scale.
"$render" --deep --center 0,1 --pixel 2.5e-45 --max-iteration 700 --size 40x30 --save start.ini -o start.bmp > /dev/null
"$render" --deep --center 0,1 --pixel 1e-47 --max-iteration 700 --size 40x30 --save end.ini -o end.bmp > /dev/null
"$render" start.ini --zoom-to end.ini --frames 3 --size 40x30 -o "dm%d.bmp" --quiet 2> err.txt; code=$?
# The middle frame's spacing is the geometric mean, sqrt(2.5e-45 x 1e-47) = 1.5811388300841896...e-46.
check "a deep movie to a fractal file starts and ends at its two views" \
  '[ $code = 0 ] && [ ! -s err.txt ] && cmp -s dm1.bmp start.bmp && cmp -s dm3.bmp end.bmp && ! cmp -s dm2.bmp end.bmp && ! cmp -s dm2.bmp start.bmp && grep -aq "^Pixel=1.58113883008418966" dm2.bmp.ini'
# A deep picture's progress line: its reference orbit (about a second for the cusp's 3e6 steps
# at 1e-300), then its rows; on a terminal in place, elsewhere with --progress.
if command -v script > /dev/null; then
  script -qfec "$render --deep --center 0.25,0 --pixel 1e-300 --max-iteration 3000000 --size 8x6 -o cusp.bmp" /dev/null > tty.txt
  check "a deep picture's line tells its reference orbit, then its rows" \
    'tr "\r" "\n" < tty.txt | grep -q "^reference orbit [0-9]* %, elapsed" && tr "\r" "\n" < tty.txt | grep -q "^rows 6 of 6, elapsed"'
  "$render" --deep --center 0.25,0 --pixel 2e-300 --max-iteration 3000000 --size 8x6 --save cusp.ini -o cusp.bmp > /dev/null
  script -qfec "$render cusp.ini --deep --pixel 1e-300 --zoom-to cusp.ini --frames 2 --size 8x6 -o cusp%d.bmp" /dev/null > tty.txt
  check "a deep movie's line tells each frame's reference orbit" \
    'tr "\r" "\n" < tty.txt | grep -q "^frame 1 of 2: reference orbit [0-9]* %" && tr "\r" "\n" < tty.txt | grep -q "^frame 2 of 2: reference orbit [0-9]* %"'
fi
"$render" deep.ini --size 40x30 -o again.bmp --progress > /dev/null 2> prog.txt
check "--progress tells a deep picture's rows elsewhere" 'grep -q "^rows 30 of 30, elapsed" prog.txt'
"$render" deep.ini --zoom-to missing.ini --frames 3 --size 40x30 -o "dx%d.bmp" --quiet 2> err.txt; code=$?
check "a movie to a missing file exits 1 with the reason" '[ $code = 1 ] && grep -q "missing.ini" err.txt && [ ! -e dx1.bmp ]'
exit $fail
