#pragma once

#include "Models/UserFacingError.h"

// The project store could not be opened, or a project could not be added or deleted.
class ProjectStoreError : public UserFacingError
{
public:
    using UserFacingError::UserFacingError;
};
