// Disk-image files for the FAT copier's tests: a FAT volume made by mkfs.fat and filled
// by mtools, the hashes of its files, and a target that held other bytes.
#pragma once

#include <cstdint>
#include <string>

std::string Quote(const std::string& path);

// The sha256 of each file MakeVolume writes, read by mtools from the volume at image.
std::string Hashes(const std::string& image);

// A FAT volume of sectors sectors at the start of the file, holding three files of
// patterned bytes (the last of them big bytes long). A filler file of that many bytes
// written first and deleted last leaves the three files far into the volume.
bool MakeVolume(const std::string& path, int bits, int clusterSectors, uint64_t sectors, uint64_t big,
                uint64_t filler);

// A fresh disk-image file of sectors sectors whose first 4 MiB hold other bytes.
bool MakeUsedTarget(const std::string& path, uint64_t sectors);

// A fresh folder under $TMPDIR (else /tmp); empty when it cannot be made.
std::string FatTestFolder();
