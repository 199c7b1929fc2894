#!/usr/bin/env bash
# The disk walk of the Windows smoke test: the Windows build backs up, checks and
# restores disks, and its sets restore on Linux too; tools we did not write judge
# every result (sfdisk -d, fsck.fat -n, ntfsfix -n, mtools, ntfs-3g's tools, file
# hashes through judge-volume.sh).
#   disk-walk.sh RUN WORK LINUX_BIN WINE...
# RUN holds the Windows modules with BackupTool.exe and DiskWalk.exe beside them;
# WORK is a scratch folder; LINUX_BIN holds the Linux build's DiskWalk (its modules
# in ../bin); WINE... is the wine command. The
# wine prefix (WINEPREFIX) is made already. Disks reach the Windows build as
# \\.\PhysicalDrive0 and 1: links in the prefix's dosdevices folder to disk-image
# files. Each step says by name that it ran, or what wine could not carry and why.
# Exits 1 when a step failed.
set -uo pipefail
run=$1 work=$2 linux_bin=$3
shift 3
wine=("$@")
here=$(cd "$(dirname "$0")/../.." && pwd)
judge=$here/tests/windows/judge-volume.sh
dosdevices=$WINEPREFIX/dosdevices
failed=0
say() { echo "disk-walk: $*"; }
fail() {
  echo "disk-walk: $*" >&2
  failed=1
}
wine_path() { echo "Z:${1//\//\\}"; }
# Runs the Windows build's program with its output kept in $work/NAME.log.
on_windows() {
  local log=$1
  shift
  (cd "$run" && "${wine[@]}" "$@") >"$work/$log.log" 2>&1
}
show() { sed 's/^/  | /' "$work/$1.log" >&2; }
# The disk-image file behind \\.\PhysicalDriveN.
attach() { ln -sfn "$2" "$dosdevices/physicaldrive$1"; }
# The partition lines of sfdisk -d, with the device names left out.
table() { sfdisk -d "$1" | sed -n 's|^[^ ]*[^0-9]\([0-9]*\) :|\1 :|p'; }
# A blank disk image as large as the source, with the source's table or none.
blank_disk() {
  rm -f "$1"
  truncate -s "$(stat -c %s "$source")" "$1"
  if [ "${2:-}" = with-table ]; then
    sfdisk -d "$source" | sfdisk --quiet --no-reread --no-tell-kernel "$1" >/dev/null
  fi
}
# judge_partitions WHAT DISK: each backed-up partition of DISK against the source's.
judge_partitions() {
  local what=$1 disk=$2 kind start size ok=0
  for kind in ntfs fat; do
    read -r start size <<<"${extent[$kind]}"
    dd if="$source" of="$work/original-$kind.img" bs=512 skip="$start" count="$size" status=none
    dd if="$disk" of="$work/restored-$kind.img" bs=512 skip="$start" count="$size" status=none
    if [ "$kind" = ntfs ] && ! ntfsfix -n "$work/restored-$kind.img" >"$work/ntfsfix.log" 2>&1; then
      cat "$work/ntfsfix.log" >&2
      ok=1
    fi
    if ! bash "$judge" "$kind" "$work/original-$kind.img" "$work/restored-$kind.img" >"$work/judge.log" 2>&1; then
      sed 's/^/  | /' "$work/judge.log" >&2
      ok=1
    fi
  done
  if [ "$ok" -eq 0 ]; then
    say "$what: the NTFS and FAT32 volumes restored hold every file of the originals (ntfsfix -n, fsck.fat -n, file contents)"
  else
    fail "$what: a restored volume is not the original's data"
  fi
}

# carried_by_wine WHAT LOG: whether the Windows build's run in LOG restored what it
# was given. 0 does; so does the restore engine's kind 0x012, said by name: the fix-up
# that gives the restored partition its volume name and letter found no volume, as
# only a running Windows's mount manager makes volumes of a disk's partitions (wine
# makes none of a disk-image file). Any other result fails the step.
carried_by_wine() {
  local result
  result=$(tr -d '\r' <"$work/$2.log" | sed -n 's/^result 0x\([0-9A-F]*\)$/\1/p')
  case $result in
    00000000) return 0 ;;
    ????5012)
      say "$1: wine could not carry the fix-up that names the restored volume (result 0x$result: wine's mount manager makes no volume of a disk-image file); the data restored is judged"
      return 0 ;;
    *)
      fail "$1: not restored"
      show "$2"
      return 1 ;;
  esac
}

mkdir -p "$work"
source=$work/source.img
bash "$here/tests/windows/make-disk.sh" "$source" >/dev/null 2>&1 ||
  { fail "the source disk was not made"; exit 1; }
attach 0 "$source"
declare -A extent index

# ---- Listing: Censa over the device manager lists the partitions sfdisk shows.
if on_windows list DiskWalk.exe list; then
  listed=$(sed -n 's/^partition 0 \([0-9]*\) \(start=.*, type=[0-9a-f]*\(, bootable\)\?\) fs=.*/\2/p' "$work/list.log")
  # The extended partition is the table's container, not a partition of the listing.
  expected=$(table "$source" | grep -vE 'type=(5|f|85)(,|$)' | sed 's/^[0-9]* : //; s/start= */start=/; s/size= */size=/')
  if [ "$listed" = "$expected" ]; then
    say "listing: Censa.dll lists \\\\.\\PhysicalDrive0 with the partitions sfdisk -d shows"
  else
    fail "listing: Censa.dll does not list the partitions sfdisk -d shows"
    diff <(echo "$expected") <(echo "$listed") | sed 's/^/  | /' >&2
  fi
else
  fail "listing: DiskWalk.exe list failed"
  show list
fi
# Censa's index, start and size of the NTFS (type 7) and FAT32 (type c) partitions.
while read -r number start size type; do
  case $type in
    7) kind=ntfs ;;
    c) kind=fat ;;
    *) kind= ;;
  esac
  [ -n "$kind" ] || continue
  index[$kind]=$number
  extent[$kind]="$start $size"
done < <(sed -n 's/^partition 0 \([0-9]*\) start=\([0-9]*\), size=\([0-9]*\), type=\([0-9a-f]*\).*/\1 \2 \3 \4/p' "$work/list.log")
all=$(sed -n 's/^partition 0 \([0-9]*\) .*/0:\1/p' "$work/list.log")
if [ -z "${index[ntfs]:-}" ] || [ -z "${index[fat]:-}" ]; then
  fail "the NTFS and FAT32 partitions are not listed: nothing to back up"
  exit 1
fi

# ---- Backup of the two partitions by Backup.dll, checked by Provane.dll.
parts=$work/parts/PARTS.RVD
mkdir -p "$work/parts"
if on_windows backup-parts BackupTool.exe "$(wine_path "$parts")" "0:${index[ntfs]}" "0:${index[fat]}"; then
  say "backup: Backup.dll backed up the NTFS and the FAT32 partition of \\\\.\\PhysicalDrive0"
else
  fail "backup: Backup.dll did not back up the NTFS and FAT32 partitions"
  show backup-parts
fi
set_file=$(ls "$work/parts"/*.RVD "$work/parts"/*.rvd 2>/dev/null | head -1)
if [ -n "$set_file" ] && on_windows check-parts DiskWalk.exe check "$(wine_path "$set_file")"; then
  say "check: Provane.dll finds the set sound"
else
  fail "check: Provane.dll does not find the set sound"
  show check-parts
fi

# ---- The set restored by the Linux build onto a copy of the disk's table.
linux_target=$work/linux-target.img
blank_disk "$linux_target" with-table
if RVD_DISK_IMAGES="$source:$linux_target" "$linux_bin/DiskWalk" restore "$set_file" 0 1 >"$work/linux-restore.log" 2>&1; then
  judge_partitions "restore on Linux of the Windows build's set" "$linux_target"
else
  fail "restore on Linux: the Linux build did not restore the Windows build's set"
  show linux-restore
fi

# ---- The same set restored by Restore.dll.
windows_target=$work/windows-target.img
blank_disk "$windows_target" with-table
attach 1 "$windows_target"
# One run per volume: under wine the fix-up after a partition ends the run (see
# carried_by_wine), and the volume after it would never be restored.
restored=0
for volume in 0 1; do
  on_windows "windows-restore-$volume" DiskWalk.exe restore "$(wine_path "$set_file")" 0 1 --volume "$volume"
  carried_by_wine "restore by Restore.dll of volume $volume" "windows-restore-$volume" || restored=1
done
if [ "$restored" -eq 0 ]; then
  judge_partitions "restore by Restore.dll" "$windows_target"
fi

# ---- A whole disk: every partition backed up, and restored onto a blank disk as a
# whole (its boot track, with the table, first).
whole=$work/whole/WHOLE.RVD
mkdir -p "$work/whole"
# shellcheck disable=SC2086
if on_windows backup-whole BackupTool.exe "$(wine_path "$whole")" $all; then
  say "whole-disk backup: Backup.dll backed up every partition of \\\\.\\PhysicalDrive0"
else
  fail "whole-disk backup: Backup.dll did not back the disk up"
  show backup-whole
fi
whole_file=$(ls "$work/whole"/*.RVD "$work/whole"/*.rvd 2>/dev/null | head -1)
whole_target=$work/whole-target.img
blank_disk "$whole_target"
attach 1 "$whole_target"
[ -n "$whole_file" ] && on_windows whole-restore DiskWalk.exe restore "$(wine_path "$whole_file")" 0 1 --whole
if [ -n "$whole_file" ] && carried_by_wine "whole-disk restore by Restore.dll" whole-restore; then
  # A disk restored as a whole gets a disk signature of its own; the rest of the table
  # is the source's.
  if [ "$(table "$whole_target")" = "$(table "$source")" ]; then
    say "whole-disk restore: the blank disk's table, laid out by Vessmar.mo and restored under the set's boot track by Restore.dll, is the one sfdisk -d shows on the source"
  else
    fail "whole-disk restore: the restored disk's table is not the source's"
    diff <(table "$source") <(table "$whole_target") | sed 's/^/  | /' >&2
  fi
  if cmp -s <(dd if="$source" bs=440 count=1 status=none) <(dd if="$whole_target" bs=440 count=1 status=none); then
    say "whole-disk restore: the boot code is the source's"
  else
    fail "whole-disk restore: the boot code is not the source's"
  fi
  judge_partitions "whole-disk restore by Restore.dll" "$whole_target"
fi
exit "$failed"
