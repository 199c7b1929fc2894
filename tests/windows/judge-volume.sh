#!/usr/bin/env bash
# Judges a volume image read back from a set against the volume it was backed up
# from, with the file-system tools (not our readers): the copy is a sound file
# system and every file holds what it held, except the paging and hibernation files
# of the root directory, which a backup leaves out.
#   judge-volume.sh fat|ntfs ORIGINAL COPY
set -euo pipefail
kind=$1
original=$2
copy=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Drops the root's paging and hibernation files from a list of paths, in any case.
without_left_out() { grep -viE '^(::)?/?(pagefile|hiberfil)\.sys$' || true; }

case $kind in
  fat)
    fsck.fat -n "$copy" >"$work/fsck.log" 2>&1 || { cat "$work/fsck.log" >&2; exit 1; }
    for image in "$original" "$copy"; do
      side=$work/$(basename "$image")-files
      mkdir -p "$side"
      mcopy -s -n -i "$image" "::/*" "$side/"
    done
    # The original's files but the ones left out, against the copy's.
    find "$work/$(basename "$original")-files" -maxdepth 1 -type f -iregex '.*/\(pagefile\|hiberfil\)\.sys' -delete
    diff -r "$work/$(basename "$original")-files" "$work/$(basename "$copy")-files"
    ;;
  ntfs)
    ntfsls "$original" | without_left_out | sort >"$work/original.list"
    ntfsls "$copy" | without_left_out | sort >"$work/copy.list"
    diff "$work/original.list" "$work/copy.list"
    while read -r name; do
      if ! cmp -s <(ntfscat "$original" "$name") <(ntfscat "$copy" "$name"); then
        echo "judge-volume: $name differs" >&2
        exit 1
      fi
    done <"$work/original.list"
    ;;
  *)
    echo "judge-volume: fat or ntfs, not $kind" >&2
    exit 2
    ;;
esac
