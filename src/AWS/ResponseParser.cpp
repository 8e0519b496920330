/*
 * Reads HTTP answers into an OperationResponse or an AWSError. parseSuccess picks the reader by
 * protocol, checks the root element for ec2 and query, and hands error envelopes that came with a
 * success status to parseError. parseError looks at the body itself to choose between the XML and
 * JSON readers, which both return ErrorParts, or nothing when they find neither a code nor a
 * message; unreadableError then builds an error from the status. The functions share no state, and
 * the request id is carried along from the headers or the body.
 */
#include "AWS/ResponseParser.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace AWS {

namespace {

bool isBlank(const std::string &text)
{
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Judged by the body: some servers label XML error documents text/html.
bool looksLikeHTML(const HttpResponse &http)
{
    // The first 512 bytes are enough to find the opening tag, and they are lowered so that <HTML>
    // and <!DOCTYPE html> match too.
    std::string start = http.body.substr(0, std::min<size_t>(http.body.size(), 512));
    std::transform(start.begin(), start.end(), start.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (start.find("<html") != std::string::npos
        || start.find("<!doctype html") != std::string::npos) {
        return true;
    }
    const std::string type = http.header("Content-Type").value_or("");
    const auto first = start.find_first_not_of(" \t\r\n");
    const bool markup = first != std::string::npos && start[first] == '<';
    // The Content-Type counts only when the body does not start with '<'. An <ErrorResponse>
    // labelled text/html is therefore still read as XML, while plain text under that label is
    // taken for a web page.
    return type.find("text/html") != std::string::npos && !markup;
}

// "aws.protocoltests#FooError:http://internal..." -> "FooError"
std::string sanitizedCode(std::string code)
{
    // The colon is cut before the '#' is sought. The other way round, a '#' inside the address
    // after the colon would be found by rfind and the code itself would be lost.
    const size_t colon = code.find(':');
    if (colon != std::string::npos) {
        code.erase(colon);
    }
    const size_t hash = code.rfind('#');
    if (hash != std::string::npos) {
        code.erase(0, hash + 1);
    }
    const auto first = code.find_first_not_of(" \t");
    const auto last = code.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : code.substr(first, last - first + 1);
}

// An element whose text cannot be read counts as empty. These texts only add detail to an answer,
// so an exception here must not take the place of the error being reported.
std::string textOf(const AnswerNode &node)
{
    try {
        return node.string().value_or("");
    } catch (const AWSError &) {
        return {};
    }
}

// Tries the two header names in turn, as services differ in which one they send, and returns an
// empty string when neither is there.
std::string headerRequestId(const HttpResponse &http)
{
    if (auto id = http.header("x-amzn-RequestId")) {
        return *id;
    }
    if (auto id = http.header("x-amz-request-id")) {
        return *id;
    }
    return {};
}

// Builds the error for an answer without a usable envelope, for example "S3 answered with HTTP 503
// and no error details." The blank test comes first, since looksLikeHTML would call an empty body
// labelled text/html a web page.
AWSError unreadableError(const ServiceDescriptor &service, const HttpResponse &http)
{
    std::string detail;
    if (isBlank(http.body)) {
        detail = "and no error details";
    } else if (looksLikeHTML(http)) {
        detail = "and a web page instead of an error (a proxy may be in the way)";
    } else {
        detail = "and an error that could not be read";
    }
    const std::string text = service.serviceId + " answered with HTTP "
        + std::to_string(http.statusCode) + " " + detail + ".";
    return AWSError(AWSError::Kind::service, text, std::string(), std::string(), http.statusCode,
        headerRequestId(http));
}

// What both envelope readers hand to parseError. When one is returned, code or message holds text,
// though not necessarily both; requestId may be empty.
struct ErrorParts
{
    std::string code;
    std::string message;
    std::string requestId;
};

// Chooses the envelope by the root element and not by the service's protocol, so an answer from
// something in front of the service is read as well. Any other root, or XML that cannot be parsed,
// gives nullopt.
std::optional<ErrorParts> xmlError(const std::string &body)
{
    AnswerNode root;
    try {
        root = AnswerNode::fromXMLText(body);
    } catch (const AWSError &) {
        return std::nullopt;
    }
    ErrorParts parts;
    AnswerNode error;
    const std::string rootName = root.name();
    if (rootName == "Response") { // ec2
        error = root["Errors"]["Error"];
        parts.requestId = textOf(root["RequestID"]);
    } else if (rootName == "ErrorResponse") { // query, CloudFront, Route 53
        error = root["Error"] ? root["Error"] : root["Errors"]["Error"];
        parts.requestId = textOf(root["RequestId"]);
    } else if (rootName == "Error") { // S3
        error = root;
        parts.requestId = textOf(root["RequestId"]);
    } else {
        return std::nullopt;
    }
    if (!error) {
        return std::nullopt;
    }
    parts.code = textOf(error["Code"]);
    parts.message = textOf(error["Message"]);
    // The id may also sit inside the error element, so that place is tried when the root had none.
    if (parts.requestId.empty()) {
        parts.requestId = textOf(error["RequestId"]);
    }
    if (parts.code.empty() && parts.message.empty()) {
        return std::nullopt;
    }
    return parts;
}

std::optional<ErrorParts> jsonError(const ServiceDescriptor &service, const HttpResponse &http)
{
    ErrorParts parts;
    // With exceptions turned off, a body that is not JSON comes back as a discarded value. The
    // reader then goes on with the headers alone, and bodyText returns empty strings.
    nlohmann::json body = nlohmann::json::parse(http.body, nullptr, false);
    const bool readable = !body.is_discarded() && body.is_object();
    const auto bodyText = [&](const char *key) -> std::string {
        if (!readable) {
            return {};
        }
        const auto found = body.find(key);
        return found != body.end() && found->is_string() ? found->get<std::string>()
                                                         : std::string();
    };
    // rest-json puts the code in a header first; json 1.x in the body's __type.
    std::string code;
    if (auto header = http.header("x-amzn-ErrorType")) {
        code = *header;
    }
    // For the json protocol, __type replaces a code from the header. For restJson the header
    // stands, and __type is the last place tried.
    if (service.protocol == ServiceProtocol::json && !bodyText("__type").empty()) {
        code = bodyText("__type");
    }
    if (code.empty()) {
        code = bodyText("code");
    }
    if (code.empty()) {
        code = bodyText("Code");
    }
    if (code.empty()) {
        code = bodyText("__type");
    }
    parts.code = sanitizedCode(code);
    parts.message = bodyText("message");
    if (parts.message.empty()) {
        parts.message = bodyText("Message");
    }
    if (parts.message.empty()) {
        parts.message = bodyText("errorMessage");
    }
    parts.requestId = headerRequestId(http);
    if (parts.code.empty() && parts.message.empty()) {
        return std::nullopt;
    }
    return parts;
}

// A well-formed document of another kind (a proxy's XHTML page) must not read as an empty
// answer.
void expectRoot(const AnswerNode &root, const std::string &name)
{
    if (root.name() != name) {
        throw AWSError(AWSError::Kind::malformedResponse,
            "The answer from AWS could not be read: expected <" + name + "> but got <" + root.name()
                + ">.");
    }
}

} // namespace

AWSError parseError(const ServiceDescriptor &service, const HttpResponse &http)
{
    // The protocol's own envelope first, then the other format: a gateway or an emulator in
    // front of a JSON service may still answer in XML.
    std::optional<ErrorParts> parts;
    if (!isBlank(http.body) && !looksLikeHTML(http)) {
        const bool json = service.protocol == ServiceProtocol::json
            || service.protocol == ServiceProtocol::restJson;
        const auto first = http.body.find_first_not_of(" \t\r\n");
        const bool xmlBody = first != std::string::npos && http.body[first] == '<';
        if (json && !xmlBody) {
            parts = jsonError(service, http);
        } else if (xmlBody) {
            parts = xmlError(http.body);
        }
    } else if ((service.protocol == ServiceProtocol::restJson
                   || service.protocol == ServiceProtocol::json)
        && http.header("x-amzn-ErrorType")) {
        parts = jsonError(service, http);
    }
    if (!parts) {
        return unreadableError(service, http);
    }
    if (parts->requestId.empty()) {
        parts->requestId = headerRequestId(http);
    }
    // An envelope with a message but no code gets one made from the status, such as HTTP502, so
    // that the error does not go out without a code.
    if (parts->code.empty()) {
        parts->code = "HTTP" + std::to_string(http.statusCode);
    }
    return AWSError::serviceError(parts->code, parts->message, http.statusCode, parts->requestId);
}

// Takes http by value, as the answer ends up inside the response. The request id comes from the
// headers first; ec2 and query fall back to the one in the body.
OperationResponse parseSuccess(
    const ServiceDescriptor &service, const std::string &operation, HttpResponse http)
{
    OperationResponse response;
    response.requestId = headerRequestId(http);
    switch (service.protocol) {
    case ServiceProtocol::ec2: {
        AnswerNode root = AnswerNode::fromXMLText(http.body);
        // An error envelope has to be caught before expectRoot, which would otherwise report it as
        // a malformed answer and lose the service's code.
        if (root.name() == "Response" && root["Errors"]) {
            throw parseError(service, http);
        }
        expectRoot(root, operation + "Response");
        if (response.requestId.empty()) {
            response.requestId = textOf(root["requestId"]);
        }
        response.body = root;
        break;
    }
    case ServiceProtocol::query: {
        AnswerNode root = AnswerNode::fromXMLText(http.body);
        if (root.name() == "ErrorResponse") {
            throw parseError(service, http);
        }
        expectRoot(root, operation + "Response");
        if (response.requestId.empty()) {
            response.requestId = textOf(root["ResponseMetadata"]["RequestId"]);
        }
        // The query protocol wraps its members twice: for ListUsers, the root is ListUsersResponse
        // and the members sit in ListUsersResult. Callers get the inner element, whereas ec2
        // members sit directly under the root.
        response.body = root[operation + "Result"];
        break;
    }
    case ServiceProtocol::json:
    case ServiceProtocol::restJson:
        response.body = AnswerNode::fromJSONText(http.body);
        break;
    case ServiceProtocol::restXml:
        // An empty body is a valid answer here, and response.body then stays as it was
        // constructed.
        if (!isBlank(http.body)) {
            // Root names are not checked against the operation in this protocol, so a well-formed
            // XHTML page has to be turned away before parsing.
            if (looksLikeHTML(http)) {
                throw AWSError(AWSError::Kind::malformedResponse,
                    "The answer from AWS could not be read: it is a web page.");
            }
            AnswerNode root = AnswerNode::fromXMLText(http.body);
            if (root.name() == "Error" || root.name() == "ErrorResponse") {
                throw parseError(service, http);
            }
            response.body = root;
        }
        break;
    }
    // Moved last, because the cases above still read http.body and may pass http to parseError.
    response.http = std::move(http);
    return response;
}

} // namespace AWS
