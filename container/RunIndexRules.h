// What the format allows a volume list and a run index to hold, and how the copies a
// split set keeps of them must agree. Every reader takes these records through these
// checks before it uses a field of them: a record that fails one is damage (kind
// 0x00C), never a shorter answer, so that the checker and the restore judge a set alike.
#pragma once

#include <cstdint>

#include "CofranBuffer.h"
#include "KSImageFormat.h"

namespace RunIndexRules {

// A volume's run-index fields: none (raw size 0), or a head and whole entries, kept
// raw (stored size = raw size), ending within the data the file has written so far
// (stream offsets up to fileEnd).
bool RunIndexFieldsFit(const _KS_VOLUME& volume, uint64_t fileEnd);

// A volume's geometry as a volume check accepts it: sectors per cluster not 0, bytes
// per sector a non-zero multiple of 512 up to 8 KiB, the system-area fields the file system calls
// for (unless the record was built without a file-system reader), and a cluster
// bitmap sized for its clusters (rounded up) or one byte less.
bool VolumeGeometryFits(const _KS_VOLUME& volume);

// A file's volume list: each record carries its magic and size, is numbered by its
// place in the list, has a geometry that fits and run-index fields that fit.
bool VolumeListFits(const CofranBuffer<_KS_VOLUME>& list, uint64_t fileEnd);

// A run index read for a volume (raw bytes, raw size and stream offset as the volume
// record gives them): its head as written (magic, head size, the volume's number, the
// chunk size, the volume's pre-volume sectors, reserved fields 0, a change-mask
// position at an entry) and entries as stored (no in-memory mark, no open cluster, a
// length and a stored size). A run index is written after everything it lists: the
// pre-volume sectors and every run and chunk end before it in the set's stream.
bool RunIndexFits(const unsigned char* run, uint32_t raw, uint64_t offset, const _KS_VOLUME& volume);

// A file of a split set keeps the run index of a volume that runs on into later files
// as it stood when the file was closed: the same head (its change-mask position may
// still be 0) and the first entries of the run index its volume's last file keeps.
bool IsEarlierCopy(const unsigned char* own, uint32_t ownRaw, const unsigned char* last, uint32_t lastRaw);

// Two files' records of one volume describe the same volume: every field a reader
// takes but the drive letter (a mount sets it) and the run-index fields (each file
// records its own copy).
bool SameVolume(const _KS_VOLUME& a, const _KS_VOLUME& b);

} // namespace RunIndexRules
