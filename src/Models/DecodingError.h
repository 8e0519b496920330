#pragma once

#include "Models/UserFacingError.h"

// A JSON document that does not have the expected form. The text names the kind of problem
// only: it never quotes the document, which may hold a secret.
class DecodingError : public UserFacingError
{
public:
    enum class Kind {
        // Not JSON, or a value of the wrong type.
        dataCorrupted,
        // A required member is missing or null.
        valueMissing,
    };

    explicit DecodingError(Kind kind);

    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};
