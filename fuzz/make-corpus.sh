#!/usr/bin/env bash
# Rebuilds the seed corpus in fuzz/corpus: small archives made by real
# archivers (Info-ZIP zip, Python's zipfile, bsdtar, 7z, jar) and variants of
# them damaged by hand (central directory cut off, truncated, junk in front,
# descriptors out of place). Archivers stamp times into their output, so the
# bytes differ from run to run; the kinds of archive stay the same.
set -euo pipefail
cd "$(dirname "$0")"
corpus=$PWD/corpus
for tool in zip bsdtar 7z jar python3; do
  command -v "$tool" >/dev/null || { echo "make-corpus: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in/sub" "$work/out"
cd "$work/in"
printf 'hello, world\n' >hello.txt
for i in $(seq 1 30); do echo "line $i of the notes, said twice: line $i of the notes"; done >notes.txt
head -c 300 /dev/urandom >noise.bin
: >empty.txt
printf 'nested file\nnested file\nnested file\n' >sub/deep.txt
files=(hello.txt notes.txt noise.bin empty.txt sub)

out=$work/out
zip -q -r "$out/zip-normal.zip" "${files[@]}"
zip -q -r -0 "$out/zip-stored.zip" "${files[@]}"
zip -q -r -P secret "$out/zip-encrypted.zip" "${files[@]}"
zip -q -r -fz- - "${files[@]}" | cat >"$out/zip-pipe.zip"
zip -q -r -fz - hello.txt notes.txt | cat >"$out/zip-pipe-zip64.zip"
zip -q -fz- - - <notes.txt | cat >"$out/zip-stdin.zip"
zip -q - - <notes.txt | cat >"$out/zip-stdin-zip64.zip"
bsdtar --format zip -cf "$out/bsdtar.zip" "${files[@]}"
bsdtar --format zip --options zip:compression=store -cf "$out/bsdtar-stored.zip" hello.txt notes.txt empty.txt
7z a -tzip -bd -bso0 "$out/7z.zip" "${files[@]}"
7z a -tzip -bd -bso0 -mx0 "$out/7z-stored.zip" hello.txt notes.txt
jar cf "$out/jar.jar" "${files[@]}"
python3 - "$out" <<'EOF'
import io, sys, zipfile
out = sys.argv[1]
names = ['hello.txt', 'notes.txt', 'noise.bin', 'empty.txt', 'sub/deep.txt']

class Unseekable(io.RawIOBase):
    def __init__(self, f): self.f = f
    def writable(self): return True
    def seekable(self): return False
    def write(self, b): return self.f.write(b)

with zipfile.ZipFile(out + '/python-deflated.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    for n in names: z.write(n)
with zipfile.ZipFile(out + '/python-stored.zip', 'w', zipfile.ZIP_STORED) as z:
    for n in names: z.write(n)
with open(out + '/python-unseekable.zip', 'wb') as raw:
    with zipfile.ZipFile(Unseekable(raw), 'w', zipfile.ZIP_DEFLATED) as z:
        for n in names: z.write(n)
EOF

# Damaged variants.
python3 - "$out" <<'EOF'
import os, struct, sys
out = sys.argv[1]
def read(name): return open(os.path.join(out, name), 'rb').read()
def write(name, data): open(os.path.join(out, name), 'wb').write(data)

def central_start(data):
    end = data.rfind(b'PK\x05\x06')
    return struct.unpack_from('<I', data, end + 16)[0]

for name in ['zip-normal.zip', 'zip-pipe.zip', 'python-unseekable.zip', 'bsdtar.zip', '7z.zip', 'jar.jar',
             'zip-encrypted.zip', 'zip-stdin-zip64.zip']:
    data = read(name)
    base = name.rsplit('.', 1)[0]
    write(base + '-cut-cd.zip', data[:central_start(data)])

data = read('zip-normal.zip')
write('damaged-truncated.zip', data[:len(data) * 2 // 3])
write('damaged-junk-prefix.zip', b'MZ\x90\x00junk in front of the archive PK\x03\x04' + data)
write('damaged-cut-cd-half.zip', data[:central_start(data) + 40])
flipped = bytearray(data)
flipped[30] = 0x07                               # a control byte in the first name
write('damaged-name-byte.zip', bytes(flipped))
sizes = bytearray(data)
struct.pack_into('<I', sizes, 18, 0xFFFFFFF0)    # compressed size far beyond the input
write('damaged-huge-size.zip', bytes(sizes))

data = read('python-unseekable.zip')
write('damaged-concatenated.zip', read('python-stored.zip')[:900] + data)
moved = bytearray(data)
first_descriptor = moved.find(b'PK\x07\x08')
moved[first_descriptor:first_descriptor + 4] = b'PK\x07\x09'   # the descriptor signature broken
write('damaged-descriptor-sig.zip', bytes(moved))
data = read('bsdtar.zip')
write('damaged-descriptor-at-end.zip', data[:data.find(b'PK\x07\x08') + 16])
EOF

rm -rf "$corpus"
mkdir -p "$corpus"
cp "$out"/* "$corpus"/
echo "make-corpus: $(find "$corpus" -type f | wc -l) files, $(du -sh "$corpus" | cut -f1) in fuzz/corpus"
