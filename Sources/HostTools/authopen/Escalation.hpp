#pragma once
// Running this program again with administrator rights through pkexec, for a disk the user may
// not open: the rerun receives the disk's device node (never an alias, which depends on the
// user's session) and passes the descriptor on the same standard output.

#include <string>

namespace authopen {

// The exit status to end with: the rerun's own, 89 when the user dismissed the authorization
// dialog, 1 when it could not be run or authorization was refused.
int rerunWithAdministratorRights(const std::string& deviceNode);

}  // namespace authopen
