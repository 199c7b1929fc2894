/*
 * Reads the four lists an image file's tail points to: versions, labels, names and volumes. Each
 * list is fetched as one directory-group blob through ReadBlobAt and then cut into fixed-size
 * records by DecodeList, using a decoder for that record type. SettingsFor builds the codec
 * settings from the head and the caller's cipher, and callers pass them to every list reader. The
 * volume list also has to fit inside the data area, or it is emptied and refused.
 */
#include "DirectoryLists.h"

#include "BlobReader.h"
#include "CofranResult.h"
#include "RunIndexRules.h"

namespace {

// Decodes a list of fixed-size records; kind 0x00C when the raw size is not a
// whole number of records, 0x008 when there is no memory for the list.
template <typename T, void (*Decode)(const unsigned char*, T&)>
unsigned long DecodeList(const CofranBuffer<unsigned char>& raw, size_t recordSize, CofranBuffer<T>& out)
{
    // Clearing first means any failure below leaves out empty rather than holding an earlier list.
    out.clear();
    // Example: 100 raw bytes with 24-byte records leave 4 over, so the list is refused. An empty
    // blob passes and yields an empty list.
    if (raw.size() % recordSize != 0)
        return COFRAN_FAIL(KS_KIND_BAD_DATA);
    // Example: 96 raw bytes with 24-byte records give 4 records.
    if (!out.resize(raw.size() / recordSize))
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    for (size_t i = 0; i < out.size(); ++i)
        Decode(raw.data() + i * recordSize, out[i]);
    return 0;
}

// These wrappers give each record decoder the exact signature the template's function-pointer
// parameter takes.
void DecodeVersion(const unsigned char* in, _KS_VERSION& v) { KSVersionFromBytes(in, v); }
void DecodeLabel(const unsigned char* in, _KS_CDINFO& c) { KSCdInfoFromBytes(in, c); }
void DecodeName(const unsigned char* in, _KS_IMGNAME_NO& n) { KSImgNameNoFromBytes(in, n); }
void DecodeVolume(const unsigned char* in, _KS_VOLUME& v) { KSVolumeFromBytes(in, v); }

} // namespace

// The settings carry the head's flags, level and cipher mode, so they have to be rebuilt whenever
// a different head applies.
BlobCodec::Settings DirectoryLists::SettingsFor(const _KS_IMG_HEAD& head, AesCipher* cipher)
{
    BlobCodec::Settings s;
    s.flags = head.Flags;
    s.level = head.Level;
    s.cipherMode = head.CipherMode;
    s.cipher = cipher;
    return s;
}

unsigned long DirectoryLists::Versions(CofranFile& file, BlobCodec& codec, const BlobCodec::Settings& settings,
                                       const _KS_IMG_TAIL& tail, CofranBuffer<_KS_VERSION>& out)
{
    CofranBuffer<unsigned char> raw;
    const unsigned long rc = ReadBlobAt(file, codec, settings, KS_GROUP_DIR, tail.VersionListPos,
                                        tail.VersionListRaw, tail.VersionListStored, raw);
    // A read failure is passed through unchanged; only a blob that was read is decoded.
    return KSFailed(rc) ? rc : DecodeList<_KS_VERSION, DecodeVersion>(raw, KS_VERSION_SIZE, out);
}

unsigned long DirectoryLists::Labels(CofranFile& file, BlobCodec& codec, const BlobCodec::Settings& settings,
                                     const _KS_IMG_TAIL& tail, CofranBuffer<_KS_CDINFO>& out)
{
    CofranBuffer<unsigned char> raw;
    const unsigned long rc = ReadBlobAt(file, codec, settings, KS_GROUP_DIR, tail.LabelListPos, tail.LabelListRaw,
                                        tail.LabelListStored, raw);
    return KSFailed(rc) ? rc : DecodeList<_KS_CDINFO, DecodeLabel>(raw, KS_CDINFO_SIZE, out);
}

unsigned long DirectoryLists::Names(CofranFile& file, BlobCodec& codec, const BlobCodec::Settings& settings,
                                    const _KS_IMG_TAIL& tail, CofranBuffer<_KS_IMGNAME_NO>& out)
{
    CofranBuffer<unsigned char> raw;
    const unsigned long rc = ReadBlobAt(file, codec, settings, KS_GROUP_DIR, tail.NameListPos, tail.NameListRaw,
                                        tail.NameListStored, raw);
    return KSFailed(rc) ? rc : DecodeList<_KS_IMGNAME_NO, DecodeName>(raw, KS_IMGNAME_NO_SIZE, out);
}

unsigned long DirectoryLists::Volumes(CofranFile& file, BlobCodec& codec, const BlobCodec::Settings& settings,
                                      const _KS_IMG_TAIL& tail, CofranBuffer<_KS_VOLUME>& out)
{
    CofranBuffer<unsigned char> raw;
    // The volume list's position comes from KSTailVolumeListPos rather than from a position field,
    // as the other lists' positions do.
    unsigned long rc = ReadBlobAt(file, codec, settings, KS_GROUP_DIR, KSTailVolumeListPos(tail), tail.VolumeListRaw,
                                  tail.VolumeListStored, raw);
    // The assignment inside the condition returns whichever step failed first: the read, then the
    // decoding.
    if (KSFailed(rc) || KSFailed(rc = DecodeList<_KS_VOLUME, DecodeVolume>(raw, KS_VOLUME_SIZE, out)))
        return rc;
    // The list tells where each volume's run index lies: a record that does not fit
    // would send a reader to the wrong bytes, or past a volume's blocks.
    if (!RunIndexRules::VolumeListFits(out, tail.Base + tail.DataLength)) {
        // Emptied so a caller never sees a list that failed the fit check.
        out.clear();
        return COFRAN_FAIL(KS_KIND_BAD_DATA);
    }
    return 0;
}
