#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace AWS {

// One operation call, its input given by wire names. What is read depends on the protocol:
//
// ec2, query: `input` (a JSON object) is flattened into form parameters beside Action and
//   Version. Structures become Name.Member, lists Name.N (ec2) or Name.member.N (query),
//   maps Name.entry.N.key / .value (query). Booleans are "true"/"false". A member whose
//   name already holds a dot ("AttributeName.1") is sent as named, which is how
//   flattened query lists are written. Example (ec2):
//     {"Filter": [{"Name": "vpc-id", "Value": ["vpc-1"]}], "DryRun": true}
//     -> Filter.1.Name=vpc-id&Filter.1.Value.1=vpc-1&DryRun=true
// json: `input` is the JSON body, sent as given ({} when empty).
// restJson, restXml: `method` and `requestUri` (with {Label} and greedy {Label+}
//   placeholders filled from `labels`, each value percent-encoded; greedy ones keep "/"),
//   `query` parameters and `headers` as given. The body is `payload` (raw, with
//   `payloadContentType`; how restXml bodies and blob payloads are sent), else for restJson
//   `input` as JSON when it is an object: rest() leaves it null, so no body is sent unless
//   the caller sets one ({} for an operation whose body members are all unset). The
//   requestUri may hold a fixed query ("/?list-type=2"), which comes before `query`.
// Null members are never sent.
struct OperationRequest
{
    std::string name;
    nlohmann::json input = nlohmann::json::object();

    std::string method = "POST";
    std::string requestUri = "/";
    std::map<std::string, std::string> labels;
    std::vector<std::pair<std::string, std::string>> query;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> payload;
    std::string payloadContentType;

    // Sent without a signature: calls authorised by a bearer token or client secret of their
    // own (single sign-on portal and token calls).
    bool unsignedRequest = false;

    // Convenience makers.
    static OperationRequest rpc(std::string name, nlohmann::json input = nlohmann::json::object());
    static OperationRequest rest(std::string name, std::string method, std::string requestUri);
};

} // namespace AWS
