#pragma once

#include <string>
#include <string_view>

// The user's home folder, and paths written relative to it.
namespace HomeDirectory {

// $HOME when set and not empty, else the password database's entry for this user (the
// reentrant lookup, as resolvers on worker threads may ask at the same time); empty when
// neither knows.
std::string path();

// A leading "~", alone or before "/", becomes `home`; any other path is returned unchanged.
std::string expandTilde(std::string_view path, std::string_view home);

} // namespace HomeDirectory
