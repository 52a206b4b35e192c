/*
 * Finds where records lie on exFAT, ext2/3/4 and FAT images, and writes altered copies of such
 * images, so that tests can fail reads at a known byte or have a crafted chain followed. Places
 * come either from the text dump.exfat, dumpe2fs and mshowfat print or from boot sector fields
 * read with littleEndian. The crafting functions read and patch through ImageCopy, which works on
 * a copy and leaves the source image as it was. They read the geometry first, turn cluster numbers
 * into byte offsets or table entries, and then write.
 */
#include "FileSystemLayouts.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string_view>
#include <vector>

#include "Support/BundleProgram.hpp"
#include "Support/TempDir.hpp"

namespace sample {
namespace {

// Goes from the highest byte down, so each shift makes room for the next lower one: 00 02 gives
// 0x0200, 512. The cast keeps a byte of 0x80 or more from being sign-extended into the higher
// bits. The result holds 32 bits, so of a wider field the low four bytes count. `at + width` must
// lie within `bytes`.
std::uint32_t littleEndian(const std::string& bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Overwrites in place, lowest byte first, and never grows the string, which must already reach `at
// + width`. 0x0fffffff in 4 bytes becomes ff ff ff 0f.
void putLittleEndian(std::string& bytes, std::size_t at, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i, value >>= 8) bytes[at + i] = static_cast<char>(value & 0xff);
}

// A number dump.exfat prints after `label`.
std::uint64_t dumpedNumber(const std::string& dump, const std::string& label) {
    const auto at = dump.find(label);
    if (at == std::string::npos) {
        ADD_FAILURE() << "dump.exfat prints no " << label;
        // The test has failed by now; 0 merely lets the caller's arithmetic run on.
        return 0;
    }
    // The search for a digit begins behind the label, and stoull stops at the first character that
    // is no digit.
    return std::stoull(dump.substr(dump.find_first_of("0123456789", at + label.size())));
}

}  // namespace

std::map<std::string, ByteRange> exfatRecords(const std::filesystem::path& image) {
    const auto dump = testsupport::runProgram("/usr/sbin/dump.exfat", {image.string()}).standardOutput;
    // The dump gives sizes as powers of two: 9 bits make sectors of 512 bytes, and 3 more make
    // clusters of 4096.
    const std::uint64_t sector = 1ULL << dumpedNumber(dump, "Sector Size Bits:");
    const auto cluster = sector << dumpedNumber(dump, "Sector per Cluster bits:");
    const auto heap = dumpedNumber(dump, "Cluster Heap Offset (sector offset):") * sector;
    // Cluster numbers start at 2, so cluster 2 lies at the heap's first byte and cluster 5, with
    // 4096-byte clusters, 12288 bytes further on.
    const auto clusterAt = [&](const std::string& label) {
        return ByteRange{heap + (dumpedNumber(dump, label) - 2) * cluster, cluster};
    };
    // The keys are also the words a test expects in the reader's message, after "the ", so
    // renaming one here breaks that comparison.
    return {{"allocation table", {dumpedNumber(dump, "FAT Offset(sector offset):") * sector, sector}},
            {"root folder", clusterAt("Root Cluster (cluster offset):")},
            {"allocation bitmap", clusterAt("Bitmap start cluster:")},
            {"up-case table", clusterAt("Upcase table start cluster:")}};
}

std::map<std::string, std::uint64_t> extPlaces(const std::filesystem::path& image) {
    const auto dump = testsupport::runProgram("/usr/sbin/dumpe2fs", {image.string()}).standardOutput;
    std::map<std::string, std::uint64_t> places;
    const auto number = [&](std::size_t at) { return std::stoull(dump.substr(dump.find_first_of("0123456789", at))); };
    // The line break before and the colon behind keep this from matching group 10 or a mention
    // inside another line.
    const auto group1 = dump.find("\nGroup 1: ");
    for (const std::string name : {"Block size", "Block bitmap", "Inode bitmap", "Inode table", "Backup superblock",
                                   "Group descriptors"}) {
        // Group 0 has descriptors of its own, so the search for backups starts at group 1 and
        // takes the first match from there on.
        const auto backup = name == "Backup superblock" || name == "Group descriptors";
        const auto at = dump.find(name + (name == "Block size" ? ":" : " at "), backup ? group1 : 0);
        // A record the dump does not show gets no key, so a caller's `at()` throws for it.
        if (at == std::string::npos || (backup && group1 == std::string::npos)) continue;
        places[name] = number(at + name.size());
        // The table is printed as a range: from "38-549" the line above takes 38, and the number
        // behind the dash is the last block.
        if (name == "Inode table") places["Inode table end"] = number(dump.find('-', at) + 1);
    }
    return places;
}

ByteRange fatRootFolder(const std::filesystem::path& image) {
    const auto bytes = testsupport::readFile(image);
    const std::uint64_t sector = littleEndian(bytes, 11, 2);
    // Reserved sectors, then the tables: 4 reserved and 2 tables of 32 sectors of 512 bytes put
    // the folder at (4 + 2 * 32) * 512 = 34816. The 16-bit table size at 22 is 0 on FAT32, so this
    // holds for FAT12/16 alone.
    const auto start = (littleEndian(bytes, 14, 2) + static_cast<unsigned char>(bytes[16]) * littleEndian(bytes, 22, 2)) * sector;
    return {start, littleEndian(bytes, 17, 2) * 32};
}

ByteRange fatWithFolders(const std::filesystem::path& image, const std::filesystem::path& copy) {
    std::filesystem::copy_file(image, copy, std::filesystem::copy_options::overwrite_existing);
    const testsupport::TempDir files("drevon-fat-files");
    // Doubles as mcopy's argument list: two arguments for the image, the 100 files, then the
    // target. That makes `copied[2]` the first file, f1.txt.
    std::vector<std::string> copied{"-i", copy.string()};
    for (int file = 1; file <= 100; ++file) {
        copied.push_back((files.path() / ("f" + std::to_string(file) + ".txt")).string());
        testsupport::writeFile(copied.back(), "");
    }
    copied.push_back("::/A/B/");
    const auto made = [](const testsupport::ProgramRun& run) { EXPECT_EQ(run.exitCode, 0) << run.standardError; };
    // C must exist before B is filled, so that its cluster is taken before B needs a second one.
    // With 100 files, C and the two dot entries B holds 103 entries of 32 bytes, 3296 bytes, more
    // than a cluster of 2048.
    made(testsupport::runProgram("/usr/bin/mmd", {"-i", copy.string(), "::/A", "::/A/B", "::/A/B/C"}));
    made(testsupport::runProgram("/usr/bin/mcopy", {"-i", copy.string(), copied[2], "::/A/B/C/"}));
    made(testsupport::runProgram("/usr/bin/mcopy", copied));
    // "::/A/B <3> <5>": its chain's last cluster ends the line.
    const auto chain = testsupport::runProgram("/usr/bin/mshowfat", {"-i", copy.string(), "::/A/B"}).standardOutput;
    // Finds the last digit, then goes back to the character before its run of digits, so a number
    // of several digits is taken whole.
    const auto digits = chain.find_last_of("0123456789");
    const auto last = std::stoull(chain.substr(chain.find_last_not_of("0123456789", digits) + 1));
    std::string bytes(512, '\0');
    std::ifstream(copy, std::ios::binary).read(bytes.data(), 512);
    const std::uint64_t sector = littleEndian(bytes, 11, 2);
    // FAT32 leaves the 16-bit table size 0 and states it in 32 bits at 36.
    const auto tableSectors = littleEndian(bytes, 22, 2) != 0 ? littleEndian(bytes, 22, 2) : littleEndian(bytes, 36, 4);
    // Rounded up to whole sectors; FAT32 states 0 root entries, which gives 0 sectors here, as its
    // root folder lies in the clusters.
    const auto rootSectors = (littleEndian(bytes, 17, 2) * 32 + sector - 1) / sector;
    const auto heap = (littleEndian(bytes, 14, 2) + static_cast<unsigned char>(bytes[16]) * tableSectors + rootSectors) * sector;
    const auto cluster = sector * static_cast<unsigned char>(bytes[13]);
    return {heap + (last - 2) * cluster, cluster};
}

std::optional<std::uint64_t> extGroupPlace(const std::filesystem::path& image, std::uint64_t group,
                                           const std::string& record) {
    const auto dump = testsupport::runProgram("/usr/sbin/dumpe2fs", {image.string()}).standardOutput;
    const auto at = dump.find("\nGroup " + std::to_string(group) + ": ");
    if (at == std::string::npos) return std::nullopt;
    const auto next = dump.find("\nGroup ", at + 1);
    const auto place = dump.find(record + " at ", at);
    // A match behind the next group's heading belongs to another group. For the last group `next`
    // is npos, which is larger than any position, so its matches pass.
    if (place == std::string::npos || place > next) return std::nullopt;
    // The 4 skips " at "; of a range, stoull reads the first block and stops at the dash.
    return std::stoull(dump.substr(place + record.size() + 4));
}

namespace {

// A copy of an image, read and patched a few bytes at a time: reading a whole image into a string is slow.
class ImageCopy {
public:
    // The copy has to come first: opening for both reading and writing creates no file, and
    // without truncation it keeps the contents.
    ImageCopy(const std::filesystem::path& image, const std::filesystem::path& copy) {
        std::filesystem::copy_file(image, copy, std::filesystem::copy_options::overwrite_existing);
        file_.open(copy, std::ios::in | std::ios::out | std::ios::binary);
    }
    std::string at(std::uint64_t offset, std::size_t length) {
        std::string bytes(length, '\0');
        // Reads and writes share one file position, so each access seeks first; the seek is also
        // what a file stream requires between a read and a write.
        file_.seekg(static_cast<std::streamoff>(offset));
        file_.read(bytes.data(), static_cast<std::streamsize>(length));
        return bytes;
    }
    std::uint64_t number(std::uint64_t offset, int width) { return littleEndian(at(offset, width), 0, width); }
    void put(std::uint64_t offset, const std::string& bytes) {
        file_.seekp(static_cast<std::streamoff>(offset));
        file_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    void putNumber(std::uint64_t offset, std::uint64_t value, int width) {
        std::string bytes(width, '\0');
        putLittleEndian(bytes, 0, value, width);
        put(offset, bytes);
    }

private:
    // Closing it on destruction flushes what was put, so a crafting function's image is complete
    // once that function has returned.
    std::fstream file_;
};

// Makes the table at `table` chain from `first` on: to `first + 1` and back, or through every cluster to `last`.
void craftChain(ImageCopy& copy, std::uint64_t table, std::uint64_t first, std::uint64_t last, CraftedChain chain) {
    if (chain == CraftedChain::loop) {
        copy.putNumber(table + first * 4, first + 1, 4);
        copy.putNumber(table + (first + 1) * 4, first, 4);
        return;
    }
    // Needs `first <= last`, as the difference is unsigned. For 5 to 8 the entries are 6, 7, 8 and
    // the end mark, written in one go over whatever the table held there.
    std::string entries((last - first + 1) * 4, '\0');
    for (auto cluster = first; cluster < last; ++cluster) putLittleEndian(entries, (cluster - first) * 4, cluster + 1, 4);
    putLittleEndian(entries, (last - first) * 4, 0x0fffffff, 4);
    copy.put(table + first * 4, entries);
}

// exFAT's 16-bit rotating sum, of a name's characters and of a set of entries.
std::uint16_t rotatingSum(std::uint16_t sum, unsigned char byte) {
    // The lowest bit moves to the top before the byte is added, and the cast drops any carry: a
    // sum of 1 and a byte of 2 give 0x8002.
    return static_cast<std::uint16_t>(((sum & 1) != 0 ? 0x8000 : 0) + (sum >> 1) + byte);
}

}  // namespace

std::filesystem::path exfatWithCraftedChain(const std::filesystem::path& image, unsigned char type, CraftedChain chain,
                                            const std::filesystem::path& crafted) {
    ImageCopy copy(image, crafted);
    const auto boot = copy.at(0, 512);
    const std::uint64_t sector = 1ULL << boot[108];
    const auto cluster = sector << boot[109];
    const std::uint64_t table = littleEndian(boot, 80, 4) * sector;
    // The count of clusters plus 1 is the highest number, as numbering starts at 2: 100 clusters
    // are 2 to 101. A loop uses the last two, `last - 1` and `last`.
    const std::uint64_t last = littleEndian(boot, 92, 4) + 1;
    const auto rootCluster = littleEndian(boot, 96, 4);
    const auto root = littleEndian(boot, 88, 4) * sector + (rootCluster - 2) * cluster;
    const auto entries = copy.at(root, cluster);
    // Past the clusters a fresh volume uses: its bitmap, up-case table and root folder.
    const std::uint64_t first = chain == CraftedChain::loop ? last - 1 : rootCluster + 1;
    // Looks through the root folder's first cluster, entry by entry of 32 bytes, and patches the
    // first of the wanted type: its first cluster at 20, its length at 24.
    for (std::uint64_t entry = 0; entry < cluster; entry += 32) {
        if (static_cast<unsigned char>(entries[entry]) != type) continue;
        copy.putNumber(root + entry + 20, first, 4);
        copy.putNumber(root + entry + 24, 1ULL << 62, 8);
        craftChain(copy, table, first, last, chain);
        return crafted;
    }
    ADD_FAILURE() << "no entry of type " << int(type) << " in the root folder";
    return crafted;
}

std::filesystem::path exfatWithLongTable(const std::filesystem::path& image, const std::filesystem::path& crafted) {
    ImageCopy copy(image, crafted);
    const auto volumeSectors = copy.number(72, 8);
    // The length field at 84 becomes all sectors from the table's start at 80 to the volume's end:
    // 32768 sectors with the table at 2048 give 30720.
    copy.putNumber(84, volumeSectors - copy.number(80, 4), 4);
    return crafted;
}

std::filesystem::path fat32WithCraftedRoot(const std::filesystem::path& image, CraftedChain chain,
                                           const std::filesystem::path& crafted) {
    ImageCopy copy(image, crafted);
    const auto boot = copy.at(0, 512);
    const std::uint64_t sector = littleEndian(boot, 11, 2);
    const auto tableSectors = littleEndian(boot, 36, 4);
    const auto tables = static_cast<unsigned char>(boot[16]);
    const auto dataSectors = littleEndian(boot, 32, 4) - littleEndian(boot, 14, 2) - tables * tableSectors;
    // With 8000 data sectors and 8 to a cluster there are 1000 clusters, the last numbered 1001.
    const std::uint64_t last = dataSectors / static_cast<unsigned char>(boot[13]) + 1;
    // Every copy of the table gets the same chain, so they agree whichever one is read. The chain
    // starts at the root folder's own first cluster, stated at 44, so the boot sector needs no
    // change.
    for (std::uint64_t table = 0; table < tables; ++table) {
        craftChain(copy, (littleEndian(boot, 14, 2) + table * tableSectors) * sector, littleEndian(boot, 44, 4), last,
                   chain);
    }
    return crafted;
}

ByteRange exfatWithFolder(const std::filesystem::path& image, const std::filesystem::path& crafted,
                          std::optional<CraftedChain> chain) {
    ImageCopy copy(image, crafted);
    const auto boot = copy.at(0, 512);
    const std::uint64_t sector = 1ULL << boot[108];
    const auto cluster = sector << boot[109];
    const auto clusterAt = [&](std::uint64_t number) { return littleEndian(boot, 88, 4) * sector + (number - 2) * cluster; };
    const auto root = clusterAt(littleEndian(boot, 96, 4));
    const auto entries = copy.at(root, cluster);
    std::uint64_t bitmap = 0, slot = 0;
    // Stops at the first entry of type 0, which ends an exFAT folder; the new set goes there. The
    // bitmap's entry must come before it, or `bitmap` stays 0.
    for (std::uint64_t entry = 0; entry < cluster && slot == 0; entry += 32) {
        if (static_cast<unsigned char>(entries[entry]) == 0x81) bitmap = clusterAt(littleEndian(entries, entry + 20, 4));
        if (entries[entry] == 0) slot = root + entry;
    }
    // Ten below the last cluster number: with 1000 clusters the last is 1001 and the folder gets
    // 991, which leaves a chain room to run on.
    const std::uint64_t folder = littleEndian(boot, 92, 4) - 9;
    // The file entry, its stream entry (contiguous, one cluster) and its name entry, summed as a set.
    std::string set(96, '\0');
    set[0] = static_cast<char>(0x85);
    // Two more entries follow this one in the set; the 0x10 below marks a folder.
    set[1] = 2;
    set[4] = 0x10;
    set[32] = static_cast<char>(0xc0);
    set[33] = 0x03;
    set[35] = 1;
    // The name's hash runs over both bytes of its UTF-16 character: 'A' gives 0x0041, and the zero
    // byte then turns that into 0x8020.
    putLittleEndian(set, 36, rotatingSum(rotatingSum(0, 'A'), 0), 2);
    putLittleEndian(set, 40, cluster, 8);
    putLittleEndian(set, 52, folder, 4);
    putLittleEndian(set, 56, cluster, 8);
    if (chain) {
        // Without the 0x02 bit the clusters are no longer taken as contiguous, so a reader has to
        // follow the allocation table, where the chain is.
        set[33] = 0x01;
        putLittleEndian(set, 56, 1ULL << 62, 8);
        craftChain(copy, littleEndian(boot, 80, 4) * sector, folder, littleEndian(boot, 92, 4) + 1, *chain);
    }
    set[64] = static_cast<char>(0xc1);
    set[66] = 'A';
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < set.size(); ++i) {
        // Bytes 2 and 3 hold the sum itself and are left out. Any change to the set has to be made
        // before this loop.
        if (i != 2 && i != 3) sum = rotatingSum(sum, static_cast<unsigned char>(set[i]));
    }
    putLittleEndian(set, 2, sum, 2);
    copy.put(slot, set);
    // Bit 0 stands for cluster 2: cluster 991 is bit 989, so byte 123, bit 5. The byte is read and
    // combined so that its neighbours' bits stay.
    const auto bitmapByte = bitmap + (folder - 2) / 8;
    copy.putNumber(bitmapByte, copy.number(bitmapByte, 1) | 1U << ((folder - 2) % 8), 1);
    return {clusterAt(folder), cluster};
}

}  // namespace sample
