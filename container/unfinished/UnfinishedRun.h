// What a reader of an image set tells the user of the files after the set's last
// finished version. Either a backup run that never closed (killed, crashed, the
// power cut) or a file cut short, which the bytes cannot tell apart: its version is
// not offered, and the newest version offered must not be taken for the newest
// backup made. Or a run another backup is writing right now, which is no crashed
// one: the set is in use, and that backup's version comes once it ends. The
// restore wizard's image page says it above the versions, the restore engine in
// its log, in the same words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "IKSCofran.h"

struct UnfinishedRunFile {
    std::wstring path;
    uint32_t fileNumber = KS_IMG_NUMBER_UNKNOWN; // from its head; unknown when it has none
    bool beingWritten = false;                   // a live backup holds the file now
    bool damaged = false; // finished and damaged since: the versions before it are whole
};

// The files after the set's end as image lists them (KS_SEARCH_UNFINISHED), in the
// order the run wrote them, then the damaged ones after it (KS_SEARCH_DAMAGED), from the set's last file, which image finds from path:
// any file of the set, an unfinished one included. Empty when there are none or
// the set is not found. image is asked nothing that opens a file. The restore
// engine, the checker and the image page ask this.
std::vector<UnfinishedRunFile> FindUnfinishedRun(IKSCofran* image, const wchar_t* path);

// The sentence naming them (by file name, without folder); empty for none. When a
// live backup holds one of them the set is in use, and the sentence names the files
// it holds; a damaged file is named as damaged, before anything else. listed says where the set's finished versions are shown, as the
// sentence goes on: " below" on a page that lists them under it, "" in a log.
std::string UnfinishedRunText(const std::vector<UnfinishedRunFile>& files, const std::string& listed);

// Why a backup to the set is refused where its newest file is damaged, naming it and
// saying what the user can do; empty when none of files is damaged.
std::string DamagedSetRefusalText(const std::vector<UnfinishedRunFile>& files);
