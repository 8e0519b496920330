#pragma once

#include "AWS/AWSError.h"
#include "AWS/HttpResponse.h"
#include "AWS/OperationResponse.h"
#include "AWS/ServiceDescriptor.h"

#include <string>

namespace AWS {

// Reads a 2xx answer of the operation. Throws AWSError (malformedResponse) when the body
// cannot be read in the protocol's format, or (service) when a 2xx body is an error
// envelope, as S3 sends for some failures.
OperationResponse parseSuccess(
    const ServiceDescriptor &service, const std::string &operation, HttpResponse http);

// The error a non-2xx answer stands for, from every protocol's error envelope: ec2
// <Response><Errors><Error>, query and CloudFront/Route 53 <ErrorResponse><Error>, S3
// <Error>, json __type (namespace prefix dropped) or x-amzn-ErrorType, rest-json header or
// body code. An empty, HTML or unreadable body still gives a service error with the status.
AWSError parseError(const ServiceDescriptor &service, const HttpResponse &http);

} // namespace AWS
