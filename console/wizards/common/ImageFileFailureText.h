// What the image pages say when a chosen file's versions cannot be read. The kind of
// a result code has one text for every module ("the data is damaged or not in the
// expected form ..."), which names causes that have nothing to do with a chosen
// file; the file's own bytes tell the user more: a file that is no image set at all,
// or one that ends before its closing record.
#pragma once

#include <cstdint>
#include <string>

enum class ImageFileShape {
    Unreadable,   // the file cannot be opened
    Empty,        // no byte at all
    NotAnImage,   // it does not start with an image file's head
    CutShort,     // an image file's head (or the start of one), but no closing record at its end
    Damaged,      // it was finished (its end holds a closing record), but its head or that record does not hold
    Whole,        // head and closing record hold: what fails lies inside
};

// The shape of the file's first and last bytes, by the image container's rule for
// unfinished and damaged files.
ImageFileShape ReadImageFileShape(const std::string& path);

// Whether code says the chosen file's data is not as an image set's should be (a
// bad image, or a set that lists no version): the file's shape then tells more.
bool SaysTheFileIsNoSet(unsigned long code);

// For a code that says the bytes of the image file at path are damaged (a block or record that fails the image's own checks, a block that does not
// unpack, stored clusters that disagree with the volume's map, newer files whose run
// never finished or that were cut short: path then names them, "; " between them),
// what is wrong in words, naming the file (the part of path after its last "/");
// empty for every other code. Files never finished or cut short are said in the words
// of UnfinishedRunText, as the image page and the restore log say them.
std::string DamagedImageFileText(const std::string& path, unsigned long code);

// A run's end code as it speaks of the set it read: the container's "output filled"
// kind, which a stored block answers when it unpacks past its size (one changed byte of
// its stored bytes does that as often as not), is a block that does not unpack, not a
// path or buffer too short. Every other code is returned as it is.
unsigned long SetReadEndAsDamage(unsigned long code);

// The text to show: for a file that is empty, not an image set, cut short or damaged
// at its ends, what it is, naming the file (the part of path after its last "/");
// otherwise libraryText.
std::string ImageFileFailureText(const std::string& path, ImageFileShape shape, const std::string& libraryText);
// The text for code, the engine's answer on the file at path as it lies on disk:
// what the file's shape shows when the code says the data is not a set's, else the
// damage the code names in the file, else libraryText.
std::string ImageFileFailureText(const std::string& path, unsigned long code, const std::string& libraryText);
