#pragma once
// The one refusal of every request that needs the program folder's files once that folder is gone.
#include <functional>

// Asked first by each step and tool that needs the folder, and by a window's OK that would use it: with the
// folder gone (OwnFolderGone), `failed` shows the caller's FAIL if it has one, then the folder's message
// comes up, once. True then, and the caller does nothing more.
bool RefusedWithoutOwnFolder(const std::function<void()>& failed = {});
