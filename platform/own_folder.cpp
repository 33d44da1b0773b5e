/*
 * False while the held folder exists; otherwise the caller's FAIL runs, then the folder-gone
 * message shows.
 */
#include "platform/own_folder.h"

#include "platform/message_box.h"
#include "platform/paths.h"

bool RefusedWithoutOwnFolder(const std::function<void()>& failed) {
    if (!OwnFolderGone()) return false;
    if (failed) failed();
    ShowMessage(kOwnFolderGoneText);
    return true;
}
