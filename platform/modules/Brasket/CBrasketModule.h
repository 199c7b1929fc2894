// The root object of Brasket.mo: answers "IBrasketModule" and copies FAT volumes.
#pragma once

#include "IBrasketModule.h"

class CBrasketModule final : public IBrasketModule {
public:
    // Returns this only for the key "IBrasketModule"; any other key, or null, gets null.
    IObject* GetInterface(const char* key) override;
    // Fixed values: neither call counts references, so no Release frees the object.
    unsigned long Release() override { return 1; }
    unsigned long AddRef() override { return 2; }
    unsigned long ObjectReserved3() override { return 0; }
    unsigned long ObjectReserved4() override { return 0; }
    // Returns 0 on success, BRASKET_BAD_ARGUMENT when the block and source disagree, else a
    // BRASKET_ code.
    unsigned long CopyFatVolume(const KSFatCopyBlock* block, const KSVolumeSource* source) override;
    // Returns 0 when no staging is needed or its folder has room; otherwise logs and returns
    // BRASKET_TEMP_SPACE.
    unsigned long CanCopyFatVolume(const _KS_VOLUME* volume, uint64_t targetSectors,
                                   uint32_t wantedFileSystem) override;
};
