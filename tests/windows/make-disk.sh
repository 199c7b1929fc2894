#!/usr/bin/env bash
# The disk of the Windows disk walk: a 54 MiB sparse disk image partitioned by sfdisk,
# primary partitions only (its boot track holds its whole table):
#   1 NTFS  "WALKNTFS", 4 KiB clusters, type 0x07, active   2048 ..  34815
#   2 FAT32 "WALKFAT32", type 0x0C                         36864 .. 106495
# each with a folder-free set of files of several sizes, and pagefile.sys on NTFS.
#   make-disk.sh DISK
set -euo pipefail
fixtures=$(cd "$(dirname "$0")/../fixtures" && pwd)
source "$fixtures/ntfs/ntfs-common.sh"
source "$fixtures/disk-common.sh"
out=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

new_dos_disk "$out" 54M <<TABLE
label: dos
label-id: 0x5256440c
unit: sectors

1 : start=2048, size=32768, type=7, bootable
2 : start=36864, size=69632, type=c
TABLE

fat_at "$out" 36864 69632 32 32C4C0DE WALKFAT32
export MTOOLS_SKIP_CHECK=1
mmd -i "$out@@$((36864 * 512))" ::/DOCS
for i in 1 2 3; do
    pattern_file "$work/f$i" $((i * 123457)) "fat-$i"
    mcopy -i "$out@@$((36864 * 512))" "$work/f$i" "::/DOCS/FILE$i.BIN"
done

truncate -s 16M "$work/ntfs"
fixed_clock mkntfs -Q -F -q -c 4096 -s 512 -H 255 -S 63 -p 2048 -L WALKNTFS "$work/ntfs" >/dev/null
for i in 1 2 3; do
    pattern_file "$work/n$i" $((i * 234567)) "ntfs-$i"
    put "$work/ntfs" "$work/n$i" "file$i.bin"
done
pattern_file "$work/page" 1000000 page
put "$work/ntfs" "$work/page" pagefile.sys
dd if="$work/ntfs" of="$out" bs=512 seek=2048 conv=notrunc,sparse status=none
