#!/usr/bin/env bash
# zevok-render's pictures of any size and zoom movies: the 800 x 600 picture and map through the
# poster path, the frames' views, ranges and shards, a resume after SIGKILL, the progress line.
set -uo pipefail
render=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$out"
fail=0
check() { # name, condition
  if eval "$2"; then echo "ok   $1"; else echo "FAIL $1"; fail=1; fi
}
end=-0.743,-0.747,0.1145,0.1115,5e-6,5e-6

"$render" -o default.bmp --map default.map > /dev/null
"$render" --size 800x600 -o sized.bmp > /dev/null
check "--size 800x600 is the picture, byte for byte" 'cmp -s sized.bmp default.bmp'
"$render" --size 400x300 --supersample 2 -o half.png --map half.map > /dev/null
check "400 x 300 at 2 x 2 samples computes the 801 x 601 grid of 800 x 600" 'cmp -s half.map default.map'
"$render" --size 1023x7 --map odd.map -o odd.bmp > /dev/null 2>&1
check "--map holds (W + 1) x (H + 1) counts" '[ "$(stat -c %s odd.map)" = $((1024 * 8 * 4)) ] && [ "$(stat -c %s odd.bmp)" = $((54 + 1023 * 7 * 4)) ]'
"$render" --size 1600x900 -o wide.png 2> note.txt > /dev/null
check "a picture of another aspect says it stretches the view" 'grep -q "stretches the view" note.txt'
"$render" --size 1600x1200 -o four3.png 2> note.txt > /dev/null
check "a picture of the view's aspect says nothing" '[ ! -s note.txt ]'
"$render" --size 300x200 --filter blurry -o f.bmp > /dev/null 2> err.txt; code=$?
check "filters need the window's picture" '[ $code = 2 ] && grep -q "^zevok-render: --filter" err.txt'

# A movie: frame 1 is the start view, the last the end view, each frame carries its view.
mkdir m
"$render" --zoom-to "$end" --frames 12 --size 160x120 -o 'm/f%05d.png' --quiet > names.txt; code=$?
check "12 frames numbered from 1, nothing printed with --quiet" '[ $code = 0 ] && [ "$(ls m | wc -l)" = 12 ] && [ -e m/f00001.png ] && [ -e m/f00012.png ] && [ ! -s names.txt ]'
"$render" m/f00001.png --info | grep '^ValuesThisIteration' > first.txt
"$render" --info m/f00012.png | grep '^ValuesThisIteration' > last.txt
check "frame 1 carries the start view" 'grep -qx "ValuesThisIteration.TopX=1.5" first.txt && grep -qx "ValuesThisIteration.dx=0.005" first.txt'
check "the last frame carries the end view" 'grep -qx "ValuesThisIteration.TopX=-0.743" last.txt && grep -qx "ValuesThisIteration.dx=5E-6" last.txt'
# The scale is geometric: the widths of frames 2, 3 and 4 are in one ratio.
for f in 2 3 4; do "$render" --info "m/f0000$f.png" | sed -n 's/^ValuesThisIteration.dx=//p'; done > dx.txt
check "the frames' scale is geometric" "awk 'NR==1{a=\$1} NR==2{b=\$1} NR==3{c=\$1} END { r1=b/a; r2=c/b; d=r1-r2; if (d<0) d=-d; exit !(d < 1e-9 && r1 < 1) }' dx.txt"

# Ranges and shards cover the frames exactly, the same bytes as the whole run.
mkdir r s
"$render" --zoom-to "$end" --frames 12 --size 160x120 -o 'r/f%05d.png' --frame-range 4-6 --quiet
check "--frame-range renders only those frames" '[ "$(ls r | tr "\n" " ")" = "f00004.png f00005.png f00006.png " ] && cmp -s r/f00005.png m/f00005.png'
"$render" --zoom-to "$end" --frames 12 --size 160x120 -o 'r/g%05d.png' --frame-range 10-12 --quiet; code=$?
check "--frame-range may end at the last frame" '[ $code = 0 ] && [ "$(ls r | grep -c "^g")" = 3 ] && cmp -s r/g00012.png m/f00012.png'
for i in 1 2 3; do
  "$render" --zoom-to "$end" --frames 12 --size 160x120 -o 's/f%05d.png' --shard "$i/3" --quiet
done
check "three shards are the frames, byte for byte" 'diff -r s m > /dev/null'
"$render" --zoom-to "$end" --frames 12 --size 160x120 -o 'm/f%d.bmp' --shard 2/3 --frame-range 1-6 --quiet
check "a shard of a range, and BMP frames" '[ "$(ls m | grep -c "bmp$")" = 2 ] && [ -e m/f2.bmp ] && [ -e m/f5.bmp ]'
"$render" --info m/f5.bmp.ini > beside.txt; "$render" --info m/f00005.png > inside.txt
check "a BMP frame has its fractal file beside it" 'cmp -s beside.txt inside.txt'
# The folders of a frame pattern are made as needed; one that cannot be is the reason, exit 1.
"$render" --zoom-to "$end" --frames 12 --frame-range 3-4 --size 8x6 -o 'new/er/f%d.png' --quiet; code=$?
check "a movie makes the folders of its frames" '[ $code = 0 ] && [ -f new/er/f3.png ] && [ -f new/er/f4.png ]'
touch plain
"$render" --zoom-to "$end" --frames 12 --frame-range 3-4 --size 8x6 -o 'plain/in/f%d.png' --quiet 2> err.txt; code=$?
check "a folder that cannot be made exits 1 with the reason" '[ $code = 1 ] && grep -qx "zevok-render: Cannot create folder \"plain/in\". Not a directory." err.txt'
# The frame number's flags and width, as printf writes them (the shell's printf judges).
mkdir n
for pattern in 'n/a%d.png' 'n/b%05d.png' 'n/c% d.png' 'n/d% 4d.png' 'n/e%+ d.png' 'n/f%-3d.png' 'n/g%%%i.png' 'n/h%03u.png'; do
  "$render" --zoom-to "$end" --frames 12 --frame-range 11-11 --size 8x6 -o "$pattern" --quiet
  # shellcheck disable=SC2059
  want=$(printf "$pattern" 11)
  check "pattern $pattern names frame 11 \"$want\"" '[ -f "$want" ] && [ "$(ls n | wc -l)" = 1 ]'
  rm -f n/*
done
for bad in 'm/f.png' 'm/f%d%d.png' 'm/f%s.png' 'm/f%n.png'; do
  "$render" --zoom-to "$end" --frames 3 -o "$bad" > /dev/null 2> err.txt; code=$?
  check "pattern $bad is refused" '[ $code = 2 ] && grep -q "one integer conversion" err.txt'
done

# Killed in the middle: no partial frame; the frames there are kept untouched on the rerun;
# the result is the same bytes as an uninterrupted run.
mkdir k
# The names it prints, one as each frame is written, tell when three are there.
mkfifo names
"$render" --zoom-to "$end" --frames 30 --size 640x480 --max-iteration 599 --threads 2 -o 'k/f%03d.png' > names &
job=$!
exec {names}< names
for _ in 1 2 3; do read -r -t 120 -u "$names" _; done
kill -9 $job; wait $job 2> /dev/null
exec {names}<&-
before=$(ls k | grep -c '^f')
whole=1
for f in k/f*.png; do "$render" --info "$f" > /dev/null 2>&1 || whole=0; done
check "a killed movie leaves only whole frames ($before of 30)" '[ $whole = 1 ] && [ $before -ge 3 ] && [ $before -lt 30 ]'
stat -c '%n %i %Y' k/f*.png > kept.txt
"$render" --zoom-to "$end" --frames 30 --size 640x480 --max-iteration 599 -o 'k/f%03d.png' --quiet
stat -c '%n %i %Y' $(awk '{print $1}' kept.txt) > kept-after.txt
check "the rerun keeps the frames that were there" 'cmp -s kept.txt kept-after.txt'
mkdir full
"$render" --zoom-to "$end" --frames 30 --size 640x480 --max-iteration 599 -o 'full/f%03d.png' --quiet
check "the resumed movie is the uninterrupted one, byte for byte" 'diff -r k full > /dev/null'
"$render" --zoom-to "$end" --frames 30 --size 640x480 --max-iteration 599 -o 'k/f%03d.png' --frame-range 1-1 --force --quiet
check "--force renders a frame that is there" '[ "$(stat -c %i k/f001.png)" != "$(awk "NR==1 {print \$2}" kept.txt)" ] && cmp -s k/f001.png full/f001.png'

# A resume keeps only frames that are whole and of this run: damaged frames, and frames of
# another limit, size or function, are rendered again, and the result is a clean run's.
mkdir d clean
for fmt in png bmp; do
  "$render" --zoom-to "$end" --frames 4 --size 96x72 --max-iteration 50 -o "d/f%d.$fmt" --quiet
done
"$render" --zoom-to "$end" --frames 4 --size 96x72 --max-iteration 60 -o "clean/f%d.png" --quiet
"$render" --zoom-to "$end" --frames 4 --size 96x72 --max-iteration 60 -o "clean/f%d.bmp" --quiet
inode() { stat -c %i "$1"; }
before="$(inode d/f1.png) $(inode d/f1.bmp)"
"$render" --zoom-to "$end" --frames 4 --size 96x72 --max-iteration 60 -o "d/f%d.png" --quiet
"$render" --zoom-to "$end" --frames 4 --size 96x72 --max-iteration 60 -o "d/f%d.bmp" --quiet
check "frames of another limit are rendered again" 'diff -r d clean > /dev/null && [ "$before" != "$(inode d/f1.png) $(inode d/f1.bmp)" ]'
flip() { # file, offset: one byte changed in place
  printf "\\x$(printf %02x $(( $(od -An -tu1 -j "$2" -N1 "$1") ^ 16 )))" | dd of="$1" bs=1 seek="$2" conv=notrunc 2> /dev/null
}
flip d/f1.bmp 20; flip d/f2.bmp 5000; flip d/f3.png 3000
half=$(( $(stat -c %s d/f4.bmp) / 2 ))
head -c "$half" d/f4.bmp > cut.bmp && head -c "$half" /dev/zero >> cut.bmp && cat cut.bmp > d/f4.bmp
kept="$(inode d/f4.png) $(inode d/f1.png)"
"$render" --zoom-to "$end" --frames 4 --size 96x72 --max-iteration 60 -o "d/f%d.png" --quiet
"$render" --zoom-to "$end" --frames 4 --size 96x72 --max-iteration 60 -o "d/f%d.bmp" --quiet
check "damaged frames are rendered again, whole ones kept" 'diff -r d clean > /dev/null && [ "$kept" = "$(inode d/f4.png) $(inode d/f1.png)" ]'
"$render" --zoom-to "$end" --frames 4 --size 100x75 --max-iteration 60 -o "d/f%d.png" --quiet
"$render" --zoom-to "$end" --frames 4 --size 100x75 --max-iteration 60 -o "d/f%d.png" --function x4 --quiet
"$render" --info d/f2.png > f2.txt
check "frames of another size or function are rendered again" 'grep -qx "Index=1" f2.txt && [ "$(od -An -tu1 -j 19 -N1 d/f2.png | tr -d " ")" = 100 ]'
# The samples a pixel too, for PNG and BMP frames alike: a frame of other samples goes, one of
# this run's stays.
for ext in png bmp; do
  "$render" --zoom-to "$end" --frames 3 --size 60x45 --max-iteration 60 -o "s/f%d.$ext" --quiet
  plain=$(inode s/f2.$ext)
  "$render" --zoom-to "$end" --frames 3 --size 60x45 --max-iteration 60 --supersample 2 -o "s/f%d.$ext" --quiet
  sampled=$(inode s/f2.$ext)
  "$render" --zoom-to "$end" --frames 3 --size 60x45 --max-iteration 60 --supersample 2 -o "s/f%d.$ext" --quiet
  check "$ext frames of other samples a pixel are rendered again, this run's kept" '[ "$plain" != "$sampled" ] && [ "$sampled" = "$(inode s/f2.$ext)" ]'
done

# Each frame renders while the one before it is written: the frames and the log are the same
# bytes as when each frame waits for the one before, for PNG and BMP frames, a range, a shard
# and a resume over frames that are there, one of them damaged.
overlapCase() { # name, extension, what is done in the folder first, more arguments
  local name=$1 ext=$2 setup=$3 runs=0
  shift 3
  for overlap in 1 0; do
    rm -rf "o$overlap" && mkdir "o$overlap"
    (cd "o$overlap" && eval "$setup" && ZEVOK_FRAME_OVERLAP=$overlap "$render" --zoom-to "$end" \
      --frames 14 --size 200x150 --max-iteration 300 -o "f%02d.$ext" --log run.log --quiet "$@") \
      && runs=$((runs + 1))
  done
  check "frames as when each waits for the one before: $name" \
    '[ $runs = 2 ] && [ "$(ls o1 | grep -c "^f")" -ge 3 ] && diff -r o1 o0 > /dev/null'
}
overlapCase "PNG, 2 x 2 samples" png "" --supersample 2
overlapCase "BMP and their fractal files" bmp ""
overlapCase "a range, smooth colours" png "" --frame-range 5-11 --smooth
overlapCase "a shard" bmp "" --shard 2/3
overlapCase "a resume" png \
  '"$render" --zoom-to "$end" --frames 14 --size 200x150 --max-iteration 300 -o "f%02d.png" --frame-range 3-6 --quiet && flip f05.png 3000'

# A frame that cannot be written stops the movie, the first frame or one in the middle, whether
# it fails as it is created (a folder in its name's place), part way (the file size limit, as at
# a full disk) or on a device written as it is (a link to /dev/full): exit 1 with the file and
# the reason; no temporary file; the frames before it
# are the uninterrupted run's bytes, and none after it is there, not even the one that rendered
# meanwhile; neither its name nor a later one is printed or logged. The log names the frames
# written. A rerun completes the movie, byte for byte.
movie=(--zoom-to "$end" --frames 14 --size 200x150 --max-iteration 300)
for ext in png bmp; do
  mkdir "ref$ext" "four$ext"
  (cd "ref$ext" && "$render" "${movie[@]}" -o "f%02d.$ext" --quiet)
  (cd "four$ext" && "$render" "${movie[@]}" -o "f%02d.$ext" --frame-range 1-4 --log ../four$ext.log --quiet)
  rm -rf "four$ext"
done
failCase() { # extension, overlap (1 or 0), the frame that fails (1 or 5), how (folder, limit, device)
  local ext=$1 overlap=$2 at=$3 how=$4 name want limit=unlimited code=0 resumed=1
  name=$(printf 'f%02d.%s' "$at" "$ext")
  rm -rf w run.log && mkdir w
  if [ "$how" = folder ]; then
    mkdir "w/$name"
    want="Cannot create file \"$name\". Is a directory."
  elif [ "$how" = device ]; then
    ln -s /dev/full "w/$name"
    want="Cannot write to \"$name\". No space left on device."
  else
    # Within the frame's last KiB: the next frame has begun by then.
    limit=$(( ($(stat -c %s "ref$ext/$name") - 1) / 1024 ))
    want="Stream write error on \"$name\" while writing the data. File too large."
    # The frames before it are there from a run before.
    [ "$at" = 1 ] || (cd w && "$render" "${movie[@]}" -o "f%02d.$ext" --frame-range 1-4 --quiet)
  fi
  (cd w && ulimit -f "$limit" && ZEVOK_FRAME_OVERLAP=$overlap exec "$render" "${movie[@]}" \
    -o "f%02d.$ext" --log ../run.log > ../names.txt 2> ../err.txt) || code=$?
  # What must be there: the frames before it (with their fractal files), and the folder.
  ls "ref$ext" | awk -v at="$at" 'substr($0, 2, 2) + 0 < at' > want-files.txt
  [ "$how" != limit ] && { echo "$name" >> want-files.txt; sort -o want-files.txt want-files.txt; }
  : > want-names.txt
  : > want.log
  if [ "$how" != limit ] && [ "$at" = 5 ]; then
    printf 'f%02d.%s\n' 1 "$ext" 2 "$ext" 3 "$ext" 4 "$ext" > want-names.txt
    cp "four$ext.log" want.log
  fi
  local same=1 f
  for f in $(awk -v at="$at" 'substr($0, 2, 2) + 0 < at' want-files.txt); do
    cmp -s "w/$f" "ref$ext/$f" || same=0
  done
  check "$how at frame $at, $ext, overlap $overlap: exit 1, the file and the reason" \
    '[ $code = 1 ] && [ "$(cat err.txt)" = "zevok-render: $want" ]'
  check "$how at frame $at, $ext, overlap $overlap: only whole frames before it, nothing left" \
    '[ "$(ls -A w)" = "$(cat want-files.txt)" ] && [ $same = 1 ]'
  check "$how at frame $at, $ext, overlap $overlap: names and log only of the frames written" \
    'cmp -s names.txt want-names.txt && cmp -s run.log want.log'
  rm -rf "w/$name"
  (cd w && ZEVOK_FRAME_OVERLAP=$overlap "$render" "${movie[@]}" -o "f%02d.$ext" --quiet) || resumed=0
  check "$how at frame $at, $ext, overlap $overlap: the rerun completes the movie" \
    '[ $resumed = 1 ] && diff -r w "ref$ext" > /dev/null'
}
for ext in png bmp; do
  for overlap in 1 0; do
    for at in 1 5; do
      for how in folder limit device; do failCase "$ext" "$overlap" "$at" "$how"; done
    done
  done
done
# A log that cannot be written either is told too, and the frame's reason still ends the run.
rm -rf w && mkdir -p w/f03.png log.dir
(cd w && "$render" "${movie[@]}" -o 'f%02d.png' --log ../log.dir --quiet 2> ../err.txt); code=$?
check "a failed frame and a failed log both say why, the frame last" \
  '[ $code = 1 ] && [ "$(cat err.txt)" = "$(printf "%s\n" "zevok-render: Cannot create file \"../log.dir\". Is a directory." "zevok-render: Cannot create file \"f03.png\". Is a directory.")" ]'

# SIGTERM or SIGHUP to a poster in progress: its temporary file goes, and the program ends by
# the signal. Waited for: the temporary file appearing.
mkdir sig
for name in TERM HUP; do
  (cd sig && exec "$render" --size 16000x12000 --max-iteration 599 -o poster.png --quiet) &
  job=$!
  for _ in $(seq 600); do ls -A sig | grep -q '^\.zevok-' && break; sleep 0.05; done
  appeared=$(ls -A sig | grep -c '^\.zevok-')
  kill -$name $job; wait $job; code=$?
  check "SIG$name to a poster leaves nothing and ends by the signal" '[ "$appeared" = 1 ] && [ $code = $((128 + $(kill -l $name))) ] && [ -z "$(ls -A sig)" ]'
done

# SIGTERM in mid-movie, while a frame is written and the next one renders: the program ends by
# the signal, no temporary file stays, every frame it named is there, and every frame there is
# whole, the uninterrupted run's bytes.
mkdir t
mkfifo tnames
"$render" --zoom-to "$end" --frames 30 --size 640x480 --max-iteration 599 -o 't/f%03d.png' > tnames &
job=$!
exec {tn}< tnames
read -r -t 120 -u "$tn" first; read -r -t 120 -u "$tn" second
kill -TERM $job
named="$first $second $(cat <&"$tn")" # and the names it wrote before the signal came
wait $job; code=$?
exec {tn}<&-
named_there=1
for f in $named; do [ -f "$f" ] || named_there=0; done
same=1
for f in t/*; do cmp -s "$f" "full/${f#t/}" || same=0; done
check "SIGTERM in mid-movie leaves only whole frames ($(ls t | wc -l) of 30)" \
  '[ $code = 143 ] && [ -z "$(ls -A t | grep "^\.")" ] && [ $named_there = 1 ] && [ $same = 1 ] && [ "$(ls t | wc -l)" -ge 2 ] && [ "$(ls t | wc -l)" -lt 30 ]'

# The progress line: on a terminal (a pseudo-terminal here), not with --quiet, and with
# --progress elsewhere.
if command -v script > /dev/null; then
  mkdir p q
  script -qfec "$render --zoom-to $end --frames 4 --size 80x60 -o p/f%d.png" /dev/null > tty.txt
  cr=$(printf '\r')
  check "a terminal shows the progress line" 'grep -q "frame 4 of 4, elapsed" tty.txt && grep -q "${cr}frame 2 of 4" tty.txt'
  # Names and the progress line on one terminal: each name on a line of its own.
  check "names on the terminal do not land on the progress line" \
    '[ "$(sed "s/\r\$//; s/.*\r//" tty.txt | grep -cx "p/f[1-4]\.png")" = 4 ]'
  script -qfec "$render --zoom-to $end --frames 4 --size 80x60 -o q/f%d.png --quiet" /dev/null > tty.txt
  check "--quiet shows nothing on a terminal" '! grep -q "frame" tty.txt && ! grep -q "q/f" tty.txt'
fi
"$render" --zoom-to "$end" --frames 3 --size 80x60 -o 'p/g%d.png' --progress > /dev/null 2> prog.txt
check "--progress writes lines elsewhere" '[ "$(grep -c "^frame [1-3] of 3, elapsed" prog.txt)" = 3 ]'
exit $fail
