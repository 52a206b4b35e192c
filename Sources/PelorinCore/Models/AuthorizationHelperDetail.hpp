#pragma once
// What the authorization helper wrote on its error output when it opened no disk, in Turkish. The helper writes
// "authopen: <what>: <system words>"; each part whose words are known here is put in Turkish, the rest (paths,
// options) kept.

#include <string>

namespace pelorin {

std::string authorizationHelperDetailInTurkish(const std::string& detail);

}  // namespace pelorin
