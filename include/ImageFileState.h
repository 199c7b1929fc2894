// What one file is to an image set, by the container's own rule (libCofran exports
// these): whoever tells the user about a chosen file (the console's image pages)
// calls it damaged or unfinished exactly as the container does when it reads a set.
#pragma once

#include "KSImageFormat.h"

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
// its format version and size fields where they belong.
bool EndHoldsTailRecord(const wchar_t* path);

// Whether the file holds less than a head and what it holds is the start of one (0
// bytes included): a backup's file whose head never reached the disk, as a file's
// first bytes wait in the write buffer until it fills.
bool HeadNeverWritten(const wchar_t* path);
