#pragma once

#include "Models/UserFacingError.h"

#include <exception>

// Every failure the self-updater notices itself: what() is the sentence shown in the update
// window.
class UpdateError : public UserFacingError
{
public:
    using UserFacingError::UserFacingError;
};

// A download that was stopped on request. It is not a failure: the offer stands.
class UpdateCancelled : public std::exception
{
public:
    const char *what() const noexcept override { return "The download was cancelled."; }
};
