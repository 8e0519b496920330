#pragma once

#include "Models/UserFacingError.h"

#include <string>
#include <string_view>

// Writing an exported file where the user chose to save it.
namespace ExportFile {

class WriteError : public UserFacingError
{
public:
    using UserFacingError::UserFacingError;
};

// The name a save dialog proposes: the project's name with "/", NUL and every other control
// character replaced by "-", followed by `suffix` (".pdf", ".tf", "-cloudformation.yaml").
std::string proposedName(std::string_view projectName, std::string_view suffix);

// Replaces the file at `path` with `contents` atomically: written beside it and moved into place,
// so a reader sees the old file or the new one, and a failure leaves nothing behind. Throws
// WriteError saying which file and why.
void write(const std::string &path, std::string_view contents);

} // namespace ExportFile
