// The files of one image set in its folder, named as the set is read, and where the
// set ends among them. A version belongs to the set only once the file that closes
// its backup run (tail +172 = -1) is finished: the set ends at the last such file.
// The files after it (finished files of a run that never closed, files with a head
// and no tail, files whose head never reached the disk) are that run, left
// unfinished by a crash, a power cut or a killed process, or cut short; a damaged
// file (a tail record that does not hold) after it is where the set ends instead,
// so that every reader reports the damage.
#pragma once

#include <stdint.h>

#include "CofranBuffer.h"
#include "CofranText.h"
#include "ImageEnds.h"
#include "KSImageFormat.h"

struct SetFolderFile {
    CofranText path;
    // NotImage: a file named as the set's whose head was never written.
    ImageFileState state = ImageFileState::NotImage;
    _KS_IMG_HEAD head{}; // valid unless NotImage
    _KS_IMG_TAIL tail{}; // valid when Finished
    uint32_t nameNumber = 0;
};

class SetFolder {
public:
    static constexpr size_t kNone = ~size_t(0);

    // The files in folder (its listing in names) named by setBase that carry setId,
    // and those of such a name whose head was never written. 0, or kind 0x008.
    unsigned long Scan(const CofranText& folder, const CofranBuffer<CofranText>& names, const uint8_t* setId,
                       const CofranText& setBase);

    const CofranBuffer<SetFolderFile>& Files() const { return files_; }
    // The file the set ends at, ordered by file number or by name number: the last
    // finished file that closes a run (the last finished file where none does, as
    // on a disc that holds the middle of a run), or a damaged file after it. kNone
    // when no file is finished or damaged.
    size_t End(bool byNameNumber) const;
    // Whether file i belongs to the run after the set's end that never closed: only
    // such a file may be replaced by the set's next backup.
    bool InUnfinishedRun(size_t i) const;

private:
    CofranBuffer<SetFolderFile> files_;
};
