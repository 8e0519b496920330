#pragma once

#include "Models/UserFacingError.h"

// A value that cannot be written as JSON (a text that is not valid UTF-8). The text never
// quotes the value, which may hold a secret.
class EncodingError : public UserFacingError
{
public:
    EncodingError()
        : UserFacingError("The data couldn\u2019t be written because it isn\u2019t in the correct "
                          "format.")
    { }
};
