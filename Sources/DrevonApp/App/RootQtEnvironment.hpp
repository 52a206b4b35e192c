#pragma once
// What the studio takes from its environment when it runs as root. Qt loads plugins, themes, styles, import modules
// and fonts from folders and names its environment gives; an account's environment kept by `sudo -E` or by `su`
// without "-" would have root's studio run that account's code. Decided before the application object exists, as
// Qt reads these variables when it is made. Plain code, no Qt, so the rule is tested on its own.

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace drevon::app {

// The variables of `environment` that a process of effective user `effectiveUser` must drop before Qt starts: none
// for an ordinary account. For root, every variable that names folders to load from unless each folder on it is
// absolute and root's alone all the way from "/" without a link (nobody else, nor a group other than root's, may write
// to it or re-point a name on the way), and
// every variable that picks a plugin, theme or style by name, which Qt would look for in whatever folders it is given.
std::vector<std::string> qtVariablesRootMustDrop(const std::map<std::string, std::string>& environment,
                                                 uid_t effectiveUser);

// Removes from this process's environment what qtVariablesRootMustDrop names for it.
void dropQtVariablesRootMustNotTake();

}  // namespace drevon::app
