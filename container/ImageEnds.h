// Reading and validating the head and the tail of one image file.
#pragma once

#include "CofranFile.h"
#include "KSImageFormat.h"

// Reads the head at position 0 and the tail from the file's last 192 bytes and
// checks, in this order: head magic and full read, tail magic and full read
// (kind 0x00C), format version (kind 0x003), head checksum, tail checksum (0x00C).
unsigned long ReadImageEnds(CofranFile& file, _KS_IMG_HEAD* head, _KS_IMG_TAIL* tail);

// Opens path read-only and reads its ends; the file stays open on success.
unsigned long OpenImageEnds(CofranFile& file, const wchar_t* path, _KS_IMG_HEAD* head, _KS_IMG_TAIL* tail);

// Encodes a head or tail with a fresh checksum.
void EncodeHead(_KS_IMG_HEAD& head, unsigned char out[KS_IMG_HEAD_SIZE]);
void EncodeTail(_KS_IMG_TAIL& tail, unsigned char out[KS_IMG_TAIL_SIZE]);

// Reads and checks only the head (magic, version, checksum): enough to recognise a
// file of a set that may still be being written.
bool ReadImageHead(const wchar_t* path, _KS_IMG_HEAD* head);

// What a file is to a set: not an image file at all (no valid head); an unfinished
// one (a valid head and no tail record at its end: a backup that never closed the
// file, cut off by a crash, a power cut or a killed process, or a copy cut short,
// which its bytes cannot tell apart); a damaged one (its end holds a tail record,
// so it was finished, but the record or the file's length does not hold: damage
// done later, never to be taken for an unfinished file nor overwritten); or a
// finished one. Only finished files belong to their set.
enum class ImageFileState { NotImage, Unfinished, Damaged, Finished };
// head is filled unless NotImage; tail when Finished.
ImageFileState ReadImageState(const wchar_t* path, _KS_IMG_HEAD* head, _KS_IMG_TAIL* tail);

// Whether the file's last 192 bytes hold a tail record, valid or not: its magic, or
// its format version and size fields with a checksum that adds up.
bool EndHoldsTailRecord(const wchar_t* path);

// Whether the file holds less than a head and what it holds is the start of one (0
// bytes included): a backup's file whose head never reached the disk, as a file's
// first bytes wait in the write buffer until it fills.
bool HeadNeverWritten(const wchar_t* path);
