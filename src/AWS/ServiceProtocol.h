#pragma once

namespace AWS {

// How a service's requests and answers look on the wire.
enum class ServiceProtocol {
    ec2, // form-encoded Action/Version, lists as Name.N; XML answers
    query, // form-encoded Action/Version, lists as Name.member.N; XML <OpResult> answers
    json, // POST / with X-Amz-Target; JSON in and out (1.0 or 1.1 by jsonVersion)
    restJson, // method + path per operation, JSON bodies
    restXml, // method + path per operation, XML bodies
};

} // namespace AWS
