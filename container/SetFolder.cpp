#include "SetFolder.h"

#include <cstring>

#include "CofranResult.h"
#include "ImageNaming.h"

namespace {

bool ClosesRun(const SetFolderFile& file)
{
    return file.state == ImageFileState::Finished && file.tail.EndState == KS_TAIL_SET_COMPLETE;
}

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
        file.state = ReadImageState(candidate.c_str(), &file.head, &file.tail);
        if (file.state == ImageFileState::NotImage) {
            uint32_t number = 0;
            if (!ImageNaming::NumberedName(name, setBase, number) || number == 0 ||
                !HeadNeverWritten(candidate.c_str()))
                continue;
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

size_t SetFolder::End(bool byNameNumber) const
{
    auto numberOf = [byNameNumber](const SetFolderFile& f) { return byNameNumber ? f.nameNumber : f.head.FileNumber; };
    // On equal numbers the later found wins.
    auto highest = [&](bool (*wanted)(const SetFolderFile&)) {
        size_t best = kNone;
        for (size_t i = 0; i < files_.size(); ++i)
            if (wanted(files_[i]) && (best == kNone || numberOf(files_[i]) >= numberOf(files_[best])))
                best = i;
        return best;
    };
    size_t end = highest(ClosesRun);
    if (end == kNone)
        end = highest([](const SetFolderFile& f) { return f.state == ImageFileState::Finished; });
    const size_t damaged = highest([](const SetFolderFile& f) { return f.state == ImageFileState::Damaged; });
    if (damaged != kNone && (end == kNone || numberOf(files_[damaged]) > numberOf(files_[end])))
        end = damaged;
    return end;
}

bool SetFolder::InUnfinishedRun(size_t i) const
{
    const SetFolderFile& file = files_[i];
    if (file.state == ImageFileState::Damaged || ClosesRun(file))
        return false;
    const size_t end = End(true);
    if (end == kNone)
        return file.state != ImageFileState::Finished;
    // Nothing after a damaged file is taken for a crashed run's: the damage is
    // reported first, and nothing near it is overwritten.
    return files_[end].state != ImageFileState::Damaged && file.nameNumber > files_[end].nameNumber;
}
