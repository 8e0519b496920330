/*
 * Turns an operation call into an unsigned HTTP request, by one of three routes chosen from the
 * service's protocol. The ec2 and query route flattens the JSON input into dotted form parameters
 * and posts them percent-encoded; the json route posts the input as JSON and names the operation
 * in a header; the REST route fills labels into a path template, joins the query and takes its
 * body from a payload or, for restJson, from the input. serializeRequest drives the helpers above
 * it, and nothing is kept between calls. A missing label, a broken template or a JSON body that is
 * not UTF-8 ends in an AWSError of kind configuration.
 */
#include "AWS/RequestSerializer.h"

#include "AWS/AWSError.h"
#include "AWS/UriEncoding.h"

#include <charconv>

namespace AWS {

namespace {

// Writes one leaf of the input as form text. A string is taken as it is, because dump() would put
// JSON quotes around it.
std::string scalarText(const nlohmann::json &value)
{
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_boolean()) {
        return value.get<bool>() ? "true" : "false";
    }
    if (value.is_number_integer()) {
        return value.dump();
    }
    // to_chars writes the shortest text that reads back as the same double, so 2.0 gives 2 where
    // dump() would write 2.0. It adds no terminating zero, hence the string is built up to
    // result.ptr.
    if (value.is_number_float()) {
        const double number = value.get<double>();
        char text[64];
        const auto result = std::to_chars(text, text + sizeof text, number);
        return std::string(text, result.ptr);
    }
    return value.dump();
}

// Walks the input depth first and builds the dotted name in prefix on the way down.
// {"Filter":[{"Name":"a"}]} gives Filter.1.Name=a for ec2 and Filter.member.1.Name=a for query.
// Null adds nothing, and neither does an empty object. nlohmann::json keeps object keys sorted, so
// members come out in key order, not in the order the caller wrote them.
void flatten(ServiceProtocol protocol, const std::string &prefix, const nlohmann::json &value,
    std::vector<std::pair<std::string, std::string>> &out)
{
    if (value.is_null()) {
        return;
    }
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            // At the top level the prefix is empty, and joining with a dot there would give names
            // such as .Filter.
            flatten(protocol, prefix.empty() ? it.key() : prefix + "." + it.key(), *it, out);
        }
        return;
    }
    if (value.is_array()) {
        if (value.empty()) {
            // The query protocol sends an empty list as the bare name; ec2 leaves it out.
            if (protocol == ServiceProtocol::query) {
                out.emplace_back(prefix, "");
            }
            return;
        }
        for (size_t i = 0; i < value.size(); ++i) {
            // List positions count from 1 in the parameter names, so element 0 is sent as 1.
            const std::string index = std::to_string(i + 1);
            flatten(protocol,
                protocol == ServiceProtocol::ec2 ? prefix + "." + index
                                                 : prefix + ".member." + index,
                value[i], out);
        }
        return;
    }
    out.emplace_back(prefix, scalarText(value));
}

// Members set to null are left out, as the SDKs never send null for an unset member.
nlohmann::json withoutNulls(const nlohmann::json &value)
{
    if (value.is_object()) {
        nlohmann::json object = nlohmann::json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!it->is_null()) {
                object[it.key()] = withoutNulls(*it);
            }
        }
        return object;
    }
    // Only object members are dropped for being null. A null list element stays, since removing it
    // would shift the positions of the elements after it.
    if (value.is_array()) {
        nlohmann::json array = nlohmann::json::array();
        for (const auto &element : value) {
            array.push_back(withoutNulls(element));
        }
        return array;
    }
    return value;
}

std::string jsonBody(const nlohmann::json &input)
{
    // dump() throws when a string holds bytes that are not UTF-8; callers are promised an
    // AWSError, so the library's exception must not escape.
    try {
        return withoutNulls(input).dump();
    } catch (const nlohmann::json::exception &) {
        throw AWSError(AWSError::Kind::configuration,
            "The request could not be written: it holds text that is not UTF-8.");
    }
}

// Copies the template and replaces each {label} with its encoded value. For "/{Bucket}/x", open is
// 1 and close is 8: the "/" is copied, the value of Bucket is added, and the scan goes on at 9
// with "/x". An opening brace without a closing one is refused.
std::string filledPath(const std::string &templatePath,
    const std::map<std::string, std::string> &labels, const std::string &operation)
{
    std::string out;
    size_t pos = 0;
    while (pos < templatePath.size()) {
        const size_t open = templatePath.find('{', pos);
        if (open == std::string::npos) {
            out += templatePath.substr(pos);
            break;
        }
        const size_t close = templatePath.find('}', open);
        if (close == std::string::npos) {
            throw AWSError(AWSError::Kind::configuration,
                "The path of " + operation + " is not a valid template.");
        }
        out += templatePath.substr(pos, open - pos);
        std::string label = templatePath.substr(open + 1, close - open - 1);
        // A trailing plus, as in {Key+}, marks a greedy label. It is not part of the name looked
        // up in labels, so it is cut off before the search and passed to uriEncode as a flag.
        const bool greedy = !label.empty() && label.back() == '+';
        if (greedy) {
            label.pop_back();
        }
        const auto found = labels.find(label);
        // An empty value is refused like a missing one, because it would leave an empty path
        // segment and so address something else.
        if (found == labels.end() || found->second.empty()) {
            throw AWSError(
                AWSError::Kind::configuration, operation + " needs a value for " + label + ".");
        }
        out += uriEncode(found->second, greedy);
        pos = close + 1;
    }
    return out;
}

} // namespace

std::vector<std::pair<std::string, std::string>> queryParameters(
    ServiceProtocol protocol, const nlohmann::json &input)
{
    std::vector<std::pair<std::string, std::string>> parameters;
    // Input that is not an object, null included, gives no parameters; the form then holds just
    // Action and Version.
    if (input.is_object()) {
        flatten(protocol, "", input, parameters);
    }
    return parameters;
}

std::string formEncode(const std::vector<std::pair<std::string, std::string>> &parameters)
{
    std::string out;
    for (const auto &[name, value] : parameters) {
        // An encoded pair holds at least its "=", so out is empty only before the first pair, even
        // if that pair's name and value are empty.
        if (!out.empty()) {
            out += '&';
        }
        out += uriEncode(name) + "=" + uriEncode(value);
    }
    return out;
}

HttpRequest serializeRequest(
    const ServiceDescriptor &service, const Endpoint &endpoint, const OperationRequest &request)
{
    HttpRequest http;
    http.scheme = endpoint.scheme;
    http.host = endpoint.host;
    http.port = endpoint.port;
    http.headers.emplace_back("Host", endpoint.authority());

    switch (service.protocol) {
    case ServiceProtocol::ec2:
    case ServiceProtocol::query: {
        std::vector<std::pair<std::string, std::string>> parameters {
            {"Action", request.name}, {"Version", service.apiVersion}};
        for (auto &parameter : queryParameters(service.protocol, request.input)) {
            parameters.push_back(std::move(parameter));
        }
        http.method = "POST";
        http.path = endpoint.basePath + "/";
        http.headers.emplace_back(
            "Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
        http.body = formEncode(parameters);
        break;
    }
    case ServiceProtocol::json:
        http.method = "POST";
        http.path = endpoint.basePath + "/";
        http.headers.emplace_back("Content-Type", "application/x-amz-json-" + service.jsonVersion);
        http.headers.emplace_back("X-Amz-Target", service.targetPrefix + "." + request.name);
        // Null input is sent as {}, since dumping it directly would put the word null in the body.
        http.body = jsonBody(request.input.is_null() ? nlohmann::json::object() : request.input);
        break;
    case ServiceProtocol::restJson:
    case ServiceProtocol::restXml: {
        http.method = request.method;
        const size_t question = request.requestUri.find('?');
        // Without a question mark, question is npos and substr takes the whole URI as the path
        // template.
        const std::string templatePath = request.requestUri.substr(0, question);
        http.path = endpoint.basePath + filledPath(templatePath, request.labels, request.name);
        // An empty base path with a URI such as "?x" leaves nothing here, and a request line needs
        // at least "/".
        if (http.path.empty()) {
            http.path = "/";
        }
        std::string query;
        if (question != std::string::npos) {
            query = request.requestUri.substr(question + 1);
        }
        const std::string extra = formEncode(request.query);
        // The part fixed in the URI comes first and is copied without encoding. "/b?list-type=2"
        // with a query of prefix=a gives "list-type=2&prefix=a".
        if (!extra.empty()) {
            query += (query.empty() ? "" : "&") + extra;
        }
        http.query = query;
        for (const auto &[name, value] : request.headers) {
            http.headers.emplace_back(name, value);
        }
        // A payload wins over the input. Without one, restJson sends an object input as JSON, and
        // other requests on this route carry neither a body nor a Content-Type from here.
        if (request.payload) {
            http.body = *request.payload;
            http.headers.emplace_back("Content-Type",
                request.payloadContentType.empty()
                    ? (service.protocol == ServiceProtocol::restXml ? "application/xml"
                                                                    : "application/octet-stream")
                    : request.payloadContentType);
        } else if (service.protocol == ServiceProtocol::restJson && request.input.is_object()) {
            http.body = jsonBody(request.input);
            http.headers.emplace_back("Content-Type", "application/json");
        }
        break;
    }
    }
    return http;
}

} // namespace AWS
