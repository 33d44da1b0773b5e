#include "platform/file_owner.h"

#include <sys/stat.h>
#include <unistd.h>

bool GiveToFolderOwner(int fd, const std::filesystem::path& folder, int at) {
    if (::geteuid() != 0) return true;
    struct stat made {}, owner {};
    if (::fstat(fd, &made) != 0 || ::fstatat(at, folder.empty() ? "." : folder.c_str(), &owner, 0) != 0) return false;
    if (made.st_uid == owner.st_uid && made.st_gid == owner.st_gid) return true;
    // Root's file under a second name elsewhere would be given away with it.
    if (made.st_uid != 0 || (!S_ISDIR(made.st_mode) && made.st_nlink != 1)) return false;
    return ::fchown(fd, owner.st_uid, owner.st_gid) == 0;
}
