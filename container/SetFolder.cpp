#include "SetFolder.h"

#include <cstring>

#include "CofranResult.h"
#include "ImageNaming.h"
#include "IKSCofran.h"

namespace {

bool ClosesRun(const SetFolderFile& file) { return file.state == SetFileState::ClosesVersion; }
bool Finished(const SetFolderFile& file) { return IsFinishedState(file.state); }
bool Damaged(const SetFolderFile& file) { return IsDamagedState(file.state); }

} // namespace

unsigned long SetFolder::Scan(const CofranText& folder, const CofranBuffer<CofranText>& names, const uint8_t* setId,
                              const CofranText& setBase)
{
    files_.clear();
    CofranText candidate, candidateBase;
    for (const CofranText& name : names) {
        if (!candidate.assign(folder) || !candidate.append(name))
            return COFRAN_FAIL(KS_KIND_NO_MEMORY);
        SetFolderFile file;
        file.state = ClassifySetFile(candidate.c_str(), &file.head, &file.tail);
        if (file.state == SetFileState::NotSetFile)
            continue;
        if (!HasReadableHead(file.state)) {
            // Which set it is of, its head cannot say: its name does.
            uint32_t number = 0;
            if (!ImageNaming::NumberedName(name, setBase, number))
                continue;
            std::memset(&file.head, 0, sizeof file.head);
            file.head.VersionIndex = KS_IMG_NUMBER_UNKNOWN;
            file.head.FileNumber = KS_IMG_NUMBER_UNKNOWN;
            file.nameNumber = number;
        } else {
            if (std::memcmp(file.head.SetId, setId, 16) != 0)
                continue;
            if (!ImageNaming::OwnBase(candidate, file.head.NameNumber, candidateBase))
                return COFRAN_FAIL(KS_KIND_NO_MEMORY);
            if (!ImageNaming::SameNameIgnoringCase(candidateBase, setBase))
                continue;
            file.nameNumber = file.head.NameNumber;
        }
        if (!file.path.assign(candidate) || !files_.push_back(static_cast<SetFolderFile&&>(file)))
            return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    }
    return 0;
}

uint32_t SetFolder::NumberOf(size_t i, bool byNameNumber) const
{
    // A file without a head that reads has no file number: by file number it comes
    // after every file that has one.
    return byNameNumber ? files_[i].nameNumber : files_[i].head.FileNumber;
}

size_t SetFolder::Highest(bool byNameNumber, bool (*wanted)(const SetFolderFile&)) const
{
    // On equal numbers the later found wins.
    size_t best = kNone;
    for (size_t i = 0; i < files_.size(); ++i)
        if (wanted(files_[i]) && (best == kNone || NumberOf(i, byNameNumber) >= NumberOf(best, byNameNumber)))
            best = i;
    return best;
}

bool SetFolder::OnDiscs() const
{
    for (const SetFolderFile& f : files_)
        if (HasReadableHead(f.state) && (f.head.ModeBits & KS_BEGIN_DISC_SET) != 0)
            return true;
    return false;
}

size_t SetFolder::ClosingEnd(bool byNameNumber) const
{
    const size_t end = Highest(byNameNumber, ClosesRun);
    return end == kNone && OnDiscs() ? Highest(byNameNumber, Finished) : end;
}

size_t SetFolder::End(bool byNameNumber) const
{
    // Damaged files newer than the last closing one are named above its versions.
    const size_t closing = ClosingEnd(byNameNumber);
    if (closing != kNone)
        return closing;
    // No run closed: readers read as far as the set goes, the last finished file
    // (and ask for the files after it), or report the damage of a newer file.
    const size_t end = Highest(byNameNumber, Finished);
    const size_t damaged = Highest(byNameNumber, Damaged);
    if (damaged != kNone && (end == kNone || NumberOf(damaged, byNameNumber) > NumberOf(end, byNameNumber)))
        return damaged;
    return end;
}

SetFilePlace SetFolder::Place(size_t i) const
{
    const size_t closing = ClosingEnd(true);
    const uint32_t number = files_[i].nameNumber;
    if (closing != kNone && number <= files_[closing].nameNumber)
        return SetFilePlace::InVersions;
    // Nothing after the end is taken for a crashed run's where a finished file after
    // it is damaged: the damage is named, and nothing near it is overwritten. Where
    // no run closed, the files up to the damaged one are the set as far as it goes.
    const size_t damaged = Highest(true, Damaged);
    if (damaged != kNone && (closing == kNone || files_[damaged].nameNumber > files_[closing].nameNumber)) {
        if (closing == kNone && number <= files_[damaged].nameNumber)
            return SetFilePlace::InVersions;
        return SetFilePlace::DamagedRun;
    }
    // A set on hard disk no run of which closed is one run that never closed, where
    // each file is.
    return SetFilePlace::OpenRun;
}

SetFileAnswer SetFolder::Decide(SetRoad road, size_t i, bool held) const
{
    return DecideSetFile(road, SetFileCell{files_[i].state, Place(i), held, true});
}

bool SetFolder::DamagedAfterEnd(size_t i) const
{
    return Damaged(files_[i]) && Decide(SetRoad::Listing, i, false) == SetFileAnswer::SayDamaged;
}
