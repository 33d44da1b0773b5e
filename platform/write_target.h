#pragma once
// Where a write (Save outputs, settings) lands: its name walked one part at a time without the system
// following any link, each link looked at before it is followed, and the folder found held open. The
// write then works only inside that folder, so a name changed after the check cannot send it elsewhere.
#include <filesystem>
#include <string>

#include "platform/unique_fd.h"

// A link, in a folder part of the name or in its last part, is followed only when it belongs to the user
// running the program or to root (root's links are the system's own: /var/run, a /home that is a link).
// One that another user planted in a folder the operator writes (a shared folder) would have the program
// write wherever that user chose: a root run into /etc, a user's run over a file of their home. The last
// link must lead to a file that exists: a dangling one would create its target. Refused: no folder, and
// why, naming the link, as a message says it.
struct WriteTarget {
    UniqueFd folder;           // the folder the file is in (O_PATH); none when refused or failed
    std::string name;          // the file's name in that folder
    UniqueFd file;             // the entry found there (O_PATH, never a link); none when nothing is there
    bool throughLink = false;  // the name's last part was a link, followed to the file
    std::string refusal;
    int error = 0;             // errno when the walk failed on its own (a missing folder, no right to search)
    bool Found() const { return folder.get() >= 0; }
};
WriteTarget WriteTargetOf(const std::filesystem::path& name);

// Called, when set, after each walk that found where its name lands, with that name: tests change what the
// name holds there, between the check and the write.
using WriteCheckedCall = void (*)(const std::filesystem::path& name);
WriteCheckedCall& AfterWriteTargetChecked();
