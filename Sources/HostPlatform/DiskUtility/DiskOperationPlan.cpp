/*
 * Turns a disk verb and the catalog entry it names into a plan: either an answer settled at once,
 * or commands to run later with the texts for success and failure. Nothing is run or changed here,
 * so each decision rests on the catalog as it was read. planDiskOperation hands single volumes to
 * planMount and planUnmount and whole disks to planWholeDisk, and these share addMount and
 * addUnmount. Those two choose between udisksctl and the plain mount tools, and only the plain
 * tools need folders noted in the plan.
 */
#include "HostPlatform/DiskUtility/DiskOperationPlan.hpp"

#include <fmt/format.h>

#include "HostPlatform/DiskUtility/DiskUtilityDocuments.hpp"

namespace host {
namespace {

constexpr const char* kUdisksctl = "/usr/bin/udisksctl";
constexpr const char* kMount = "/usr/bin/mount";
constexpr const char* kUmount = "/usr/bin/umount";
constexpr const char* kEject = "/usr/bin/eject";
constexpr const char* kLosetup = "/usr/sbin/losetup";
constexpr const char* kNoNode = "the kernel made no device of this partition (attach the disk with partition scanning)";

// The name shown in messages; a volume without a label goes by its identifier.
std::string nameOf(const CatalogVolume& volume) { return volume.label.empty() ? volume.identifier : volume.label; }

// A single folder name under /media: the label with anything that could leave the folder replaced.
std::string mountFolderFor(const CatalogVolume& volume) {
    // A label "a/b" gives "/media/a_b". An empty label, "." or ".." would name /media itself or
    // its parent, so the identifier takes its place. Bytes from 0x80 up pass unchanged, which
    // keeps UTF-8 labels whole; the cast keeps them from counting as negative and so as control
    // characters.
    std::string name;
    for (const char c : volume.label) name.push_back(c == '/' || static_cast<unsigned char>(c) < 0x20 ? '_' : c);
    if (name.empty() || name == "." || name == "..") name = volume.identifier;
    return "/media/" + name;
}

// The no-interaction option keeps udisksctl from prompting, so a step cannot hang waiting for an
// answer.
ToolCommand udisks(const char* action, const std::string& node) {
    return {kUdisksctl, {action, "--no-user-interaction", "--block-device", node}};
}

// Callers check first that the volume is unmounted, holds a file system and has its own device
// node; none of that is checked again here.
void addMount(DiskOperationPlan& plan, const CatalogVolume& volume, const DiskHelperTools& tools) {
    if (tools.udisksctl) {
        plan.steps.push_back(udisks("mount", volume.devicePath()));
        return;
    }
    const auto folder = mountFolderFor(volume);
    // The index must be taken before the push: steps.size() is then the position the mount command
    // is about to get. The folder must also stay the command's last argument, because the run
    // overwrites that argument when it has to pick another folder.
    plan.mountFolders.push_back({folder, plan.steps.size()});
    // With nosuid and nodev, set-user-ID bits and device nodes found on the volume have no effect.
    plan.steps.push_back({kMount, {"-o", "nosuid,nodev", volume.devicePath(), folder}});
}

// Needs a volume with a mount point, since the umount branch dereferences it unchecked. udisksctl
// is given the device, umount the mount point.
void addUnmount(DiskOperationPlan& plan, const CatalogVolume& volume, const DiskHelperTools& tools) {
    if (tools.udisksctl) {
        plan.steps.push_back(udisks("unmount", volume.devicePath()));
    } else {
        plan.steps.push_back({kUmount, {*volume.mountPoint}});
        // Only a candidate for removal: the run deletes the folder only if it is noted as one made
        // for this very mount.
        plan.unmountFolders.push_back(*volume.mountPoint);
    }
}

// The whole disk comes first, as it may hold a file system without any partitions. The pointers
// lead into `disk` and are valid only as long as it is.
std::vector<const CatalogVolume*> volumesOf(const CatalogDisk& disk) {
    std::vector<const CatalogVolume*> volumes{&disk.whole};
    for (const auto& part : disk.partitions) volumes.push_back(&part);
    return volumes;
}

ToolAnswer failure(std::string text) { return {"", text + "\n", 1}; }

// The disks that hold "/" (disk0, and every other member of a stack under it) are never unmounted or ejected
// as a whole.
bool holdsRunningSystem(const CatalogDisk& disk) {
    if (disk.identifier == "disk0" || disk.holdsRunningSystem) return true;
    for (const auto* volume : volumesOf(disk)) {
        if (volume->mountPoint == "/") return true;
    }
    return false;
}

// The checks go from harmless to fatal: an already mounted volume answers with success and status
// 0, then come the refusals, and only a mountable volume gets a step.
DiskOperationPlan planMount(const CatalogVolume& volume, const DiskHelperTools& tools) {
    DiskOperationPlan plan;
    plan.successMessage = fmt::format("Volume {} on {} mounted", nameOf(volume), volume.identifier);
    if (volume.mountPoint) {
        plan.answer = ToolAnswer{plan.successMessage + "\n", "", 0};
    } else if (!holdsFileSystem(volume)) {
        plan.answer = failure(fmt::format("Volume on {} failed to mount: it holds no file system", volume.identifier));
    } else if (!volume.hasOwnNode) {
        plan.answer = failure(fmt::format("Volume on {} failed to mount: {}", volume.identifier, kNoNode));
    } else {
        addMount(plan, volume, tools);
        plan.failurePrefix = fmt::format("Volume on {} failed to mount", volume.identifier);
    }
    return plan;
}

// An unmounted volume is a failure here, whereas mounting a mounted one succeeds. "/" is refused
// before any step is planned.
DiskOperationPlan planUnmount(const CatalogVolume& volume, const DiskHelperTools& tools) {
    DiskOperationPlan plan;
    plan.failurePrefix = fmt::format("Unmount of {} failed", volume.identifier);
    if (!volume.mountPoint) {
        plan.answer = failure(plan.failurePrefix + ": volume not mounted");
    } else if (volume.mountPoint == "/") {
        plan.answer = failure(plan.failurePrefix + ": it holds the running system");
    } else {
        addUnmount(plan, volume, tools);
        plan.successMessage = fmt::format("Volume {} on {} unmounted", nameOf(volume), volume.identifier);
    }
    return plan;
}

// mountDisk returns early and skips the running-system check, which guards only unmountDisk and
// eject.
DiskOperationPlan planWholeDisk(DiskVerb verb, const CatalogDisk& disk, const DiskHelperTools& tools) {
    DiskOperationPlan plan;
    if (verb == DiskVerb::mountDisk) {
        bool anyMounted = false;
        for (const auto* volume : volumesOf(disk)) {
            anyMounted = anyMounted || volume->mountPoint.has_value();
            // Volumes that cannot be mounted are passed over without an error. If one is already
            // mounted and no others qualify, the plan has no steps and no answer, which the run
            // reports as success.
            if (!volume->mountPoint && holdsFileSystem(*volume) && volume->hasOwnNode) addMount(plan, *volume, tools);
        }
        plan.successMessage = "Volume(s) mounted successfully";
        plan.failurePrefix = fmt::format("Mount of {} failed", disk.identifier);
        // Nothing to mount and nothing mounted: no volume of the disk holds a file system that could be told.
        if (plan.steps.empty() && !anyMounted) plan.answer = failure(plan.failurePrefix + ": no mountable volume found");
        return plan;
    }
    const auto failed = fmt::format("{} of {} failed", verb == DiskVerb::eject ? "Eject" : "Unmount", disk.identifier);
    // The run appends ": " and the failing step's reason. For disk2 the prefix is "Eject of disk2
    // failed" or "Unmount of disk2 failed: at least one volume could not be unmounted".
    plan.failurePrefix = verb == DiskVerb::eject ? failed : failed + ": at least one volume could not be unmounted";
    if (holdsRunningSystem(disk)) {
        plan.answer = failure(failed + ": the disk holds the running system");
        return plan;
    }
    // Unmounts are queued before the step that detaches the disk; as the first failure stops the
    // run, a disk with a busy volume is not detached.
    for (const auto* volume : volumesOf(disk)) {
        if (volume->mountPoint) addUnmount(plan, *volume, tools);
    }
    if (verb == DiskVerb::unmountDisk) {
        plan.successMessage = fmt::format("Unmount of all volumes on {} was successful", disk.identifier);
        return plan;
    }
    const auto node = disk.whole.devicePath();
    // A disk image sits on a loop device, which is released rather than powered off or ejected.
    if (disk.isDiskImage()) {
        plan.steps.push_back(tools.udisksctl ? udisks("loop-delete", node) : ToolCommand{kLosetup, {"-d", node}});
    } else if (tools.udisksctl) {
        plan.steps.push_back(udisks("power-off", node));
    } else if (tools.eject) {
        plan.steps.push_back({kEject, {node}});
    }
    plan.successMessage = fmt::format("Disk {} ejected", disk.identifier);
    return plan;
}

}  // namespace

// `match.volume` must be set for mount and unmount, `match.disk` for the whole-disk verbs; both
// are dereferenced unchecked.
DiskOperationPlan planDiskOperation(DiskVerb verb, const CatalogMatch& match, const DiskHelperTools& tools) {
    switch (verb) {
        case DiskVerb::mount:
            return planMount(*match.volume, tools);
        case DiskVerb::unmount:
            return planUnmount(*match.volume, tools);
        case DiskVerb::unmountDisk:
        case DiskVerb::mountDisk:
        case DiskVerb::eject:
            return planWholeDisk(verb, *match.disk, tools);
    }
    return {};
}

}  // namespace host
