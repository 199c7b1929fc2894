#include "ImageEnds.h"

#include "CofranResult.h"
#include "SetFileState.h"

unsigned long ReadImageEnds(CofranFile& file, _KS_IMG_HEAD* head, _KS_IMG_TAIL* tail)
{
    unsigned char headBytes[KS_IMG_HEAD_SIZE];
    unsigned char tailBytes[KS_IMG_TAIL_SIZE];
    uint32_t got = 0;
    if (!file.ReadAt(0, headBytes, KS_IMG_HEAD_SIZE, &got) || got != KS_IMG_HEAD_SIZE ||
        LoadLE32(headBytes) != KS_IMG_MAGIC)
        return COFRAN_FAIL(KS_KIND_BAD_DATA);
    uint64_t size = 0;
    if (!file.Size(&size) || size < KS_IMG_HEAD_SIZE + KS_IMG_TAIL_SIZE)
        return COFRAN_FAIL(KS_KIND_BAD_DATA);
    if (!file.ReadAt(size - KS_IMG_TAIL_SIZE, tailBytes, KS_IMG_TAIL_SIZE, &got) || got != KS_IMG_TAIL_SIZE ||
        LoadLE32(tailBytes + offsetof(_KS_IMG_TAIL, Magic)) != KS_IMG_MAGIC)
        return COFRAN_FAIL(KS_KIND_BAD_DATA);
    KSImgHeadFromBytes(headBytes, *head);
    KSImgTailFromBytes(tailBytes, *tail);
    if (head->Version != KS_IMG_VERSION)
        return COFRAN_FAIL(KS_KIND_BAD_VERSION);
    if (KSImgHeadChecksum(headBytes) != head->Checksum)
        return COFRAN_FAIL(KS_KIND_BAD_DATA);
    if (KSImgTailChecksum(tailBytes) != tail->Checksum)
        return COFRAN_FAIL(KS_KIND_BAD_DATA);
    // The data area lies between the directory and the volume list, and the volume
    // list ends where the tail starts: the writer cuts every file to exactly that
    // length, so a file that lost bytes anywhere (a copy cut short, a block gone from
    // its middle) does not read as whole.
    if (tail->DataStart > size || tail->DataLength > size - tail->DataStart)
        return COFRAN_FAIL(KS_KIND_BAD_DATA);
    const uint64_t volumeList = KSTailVolumeListPos(*tail);
    if (volumeList != uint64_t(tail->DataStart) + tail->DataLength ||
        volumeList + tail->VolumeListStored + KS_IMG_TAIL_SIZE != size)
        return COFRAN_FAIL(KS_KIND_BAD_DATA);
    return 0;
}

unsigned long OpenImageEnds(CofranFile& file, const wchar_t* path, _KS_IMG_HEAD* head, _KS_IMG_TAIL* tail)
{
    if (!file.OpenRead(path))
        return COFRAN_FAIL(KS_KIND_OPEN_FAILED);
    const unsigned long rc = ReadImageEnds(file, head, tail);
    if (KSFailed(rc))
        file.Close();
    return rc;
}

void EncodeHead(_KS_IMG_HEAD& head, unsigned char out[KS_IMG_HEAD_SIZE])
{
    head.Checksum = 0;
    KSImgHeadToBytes(head, out);
    head.Checksum = KSImgHeadChecksum(out);
    StoreLE32(out + offsetof(_KS_IMG_HEAD, Checksum), head.Checksum);
}

void EncodeTail(_KS_IMG_TAIL& tail, unsigned char out[KS_IMG_TAIL_SIZE])
{
    tail.Checksum = 0;
    KSImgTailToBytes(tail, out);
    tail.Checksum = KSImgTailChecksum(out);
    StoreLE32(out + offsetof(_KS_IMG_TAIL, Checksum), tail.Checksum);
}

bool ReadImageHead(const wchar_t* path, _KS_IMG_HEAD* head)
{
    CofranFile file;
    if (!file.OpenRead(path))
        return false;
    unsigned char bytes[KS_IMG_HEAD_SIZE];
    uint32_t got = 0;
    if (!file.ReadAt(0, bytes, KS_IMG_HEAD_SIZE, &got) || got != KS_IMG_HEAD_SIZE)
        return false;
    KSImgHeadFromBytes(bytes, *head);
    return head->Magic == KS_IMG_MAGIC && head->Version == KS_IMG_VERSION && KSImgHeadChecksum(bytes) == head->Checksum;
}

bool EndHoldsTailRecord(const wchar_t* path)
{
    CofranFile file;
    uint64_t size = 0;
    if (!file.OpenRead(path) || !file.Size(&size) || size < KS_IMG_HEAD_SIZE + KS_IMG_TAIL_SIZE)
        return false;
    unsigned char bytes[KS_IMG_TAIL_SIZE];
    uint32_t got = 0;
    if (!file.ReadAt(size - KS_IMG_TAIL_SIZE, bytes, KS_IMG_TAIL_SIZE, &got) || got != KS_IMG_TAIL_SIZE)
        return false;
    _KS_IMG_TAIL tail;
    KSImgTailFromBytes(bytes, tail);
    // Its magic, or, the magic spoilt, its format version and size where they belong
    // (a spoilt magic no longer adds up to the checksum, so the sum is not asked).
    // Zeros (the padding a file keeps until it is cut to length) and a crashed run's
    // data are no record.
    return tail.Magic == KS_IMG_MAGIC || (tail.Version == KS_IMG_VERSION && tail.TailSize == KS_IMG_TAIL_SIZE);
}

bool HeadNeverWritten(const wchar_t* path)
{
    CofranFile file;
    uint64_t size = 0;
    if (!file.OpenRead(path) || !file.Size(&size) || size >= KS_IMG_HEAD_SIZE)
        return false;
    // What is there is the start of a head: its magic, or too little to hold it.
    unsigned char start[4] = {};
    uint32_t got = 0;
    if (size > 0 && !file.ReadAt(0, start, size < 4 ? static_cast<uint32_t>(size) : 4u, &got))
        return false;
    const unsigned char magic[4] = {0x49, 0x4D, 0x47, 0x46};
    for (uint32_t i = 0; i < got; ++i)
        if (start[i] != magic[i])
            return false;
    return true;
}

ImageFileState ReadImageState(const wchar_t* path, _KS_IMG_HEAD* head, _KS_IMG_TAIL* tail)
{
    switch (ClassifySetFile(path, head, tail)) {
    case SetFileState::NoTail:
        return ImageFileState::Unfinished;
    case SetFileState::TailDamaged:
        return ImageFileState::Damaged;
    case SetFileState::RunGoesOn:
    case SetFileState::ClosesVersion:
        return ImageFileState::Finished;
    default:
        return ImageFileState::NotImage;
    }
}
