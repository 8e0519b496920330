/*
 * Turns the kind of decoding failure into a fixed sentence for the base class.
 */
#include "Models/DecodingError.h"

namespace {

const char *describe(DecodingError::Kind kind)
{
    switch (kind) {
    case DecodingError::Kind::valueMissing:
        return "The data couldn\u2019t be read because it is missing.";
    case DecodingError::Kind::dataCorrupted:
        // Leaves the switch for the final return, so every path yields a message.
        break;
    }
    return "The data couldn\u2019t be read because it isn\u2019t in the correct format.";
}

} // namespace

DecodingError::DecodingError(Kind kind)
    : UserFacingError(describe(kind))
    , m_kind(kind)
{ }
