#pragma once
// The files the studio benches run tests and scans on, in the bench's work folder (on a disk): made once and kept
// between runs while their size is right.

#include <filesystem>

#include "FerrowCore/Models/DiskVolumeInfo.hpp"

// A mounted volume over a folder holding a few files of random bytes to read, with room to write.
ferrow::DiskVolumeInfo scratchVolume(const std::filesystem::path& work);
// An image file of random bytes for a surface scan.
std::filesystem::path surfaceImage(const std::filesystem::path& work);
