#pragma once

namespace host {

// What a program knows of a disk's content: what a probe found, or why nothing is known.
enum class DiskContentState {
    known,         // probed (what was found may be nothing), or not to be read by this user
    notYetProbed,  // a probe runs and has not ended within the program's wait
    unreadable,    // its probe failed: nothing could be read; so it stays until the disk is attached again
    partlyProbed,  // its probe saw part of it: a read failed, or it stopped before the end (a later one goes on)
};

}  // namespace host
