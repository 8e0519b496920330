// The public protocol cases (request serialisation and answer parsing for ec2, query,
// json 1.0/1.1, rest-json and rest-xml), run for the features this client has: scalars,
// nested structures, lists and flattened lists, maps, timestamps, error codes, and the
// encoding of form fields, labels and query strings. The cases describe each operation in
// the AWS model language; the small interpreter below turns a case's parameters into the
// wire-named input a scanner would write, and walks the expected output through AnswerNode.
#include "AWS/AWSError.h"
#include "AWS/RequestSerializer.h"
#include "AWS/ResponseParser.h"
#include "AWS/Timestamp.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>

namespace fs = std::filesystem;
using ojson = nlohmann::ordered_json;
using AWS::ServiceProtocol;

namespace {

// The ordered JSON type keeps keys as they stand in the file, so members are visited in the
// model's order. A file that is missing or cut short makes parse() throw.
ojson loadCases(const fs::path &path)
{
    std::ifstream in(path);
    return ojson::parse(in);
}

// JSON 1.0 and 1.1 share one protocol value and differ only in the descriptor's jsonVersion. Any
// name not listed counts as rest-xml, so a new protocol needs its own branch here.
ServiceProtocol protocolOf(const std::string &name)
{
    if (name == "ec2") {
        return ServiceProtocol::ec2;
    }
    if (name == "query") {
        return ServiceProtocol::query;
    }
    if (name == "json") {
        return ServiceProtocol::json;
    }
    if (name == "rest-json") {
        return ServiceProtocol::restJson;
    }
    return ServiceProtocol::restXml;
}

bool isXML(ServiceProtocol protocol)
{
    return protocol == ServiceProtocol::ec2 || protocol == ServiceProtocol::query
        || protocol == ServiceProtocol::restXml;
}

// The protocol is required and its absence throws; the other metadata fields have defaults, since
// not all protocols use them. The three fixed names only fill the descriptor.
AWS::ServiceDescriptor descriptorFor(const ojson &metadata)
{
    AWS::ServiceDescriptor service;
    service.serviceId = "Protocol Tests";
    service.endpointPrefix = "protocoltests";
    service.signingName = "protocoltests";
    service.protocol = protocolOf(metadata.at("protocol").get<std::string>());
    service.apiVersion = metadata.value("apiVersion", "");
    service.jsonVersion = metadata.value("jsonVersion", "1.0");
    service.targetPrefix = metadata.value("targetPrefix", "");
    return service;
}

// Why a case is beyond what the client reads or writes; empty when it is within. With
// `value` (the case's parameters or expected result) only the members the case uses count,
// so one blob member elsewhere in a shape does not rule out a whole operation's cases.
std::string unsupported(const ojson &shapes, const std::string &name, bool output,
    std::set<std::string> &seen, const ojson *value)
{
    // Without a value the walk follows the shapes alone, and a shape may contain itself, so a
    // second visit to a name ends the search. With a value the walk is bounded by the value's own
    // depth, and a shape has to be looked at again because another value may use other members.
    if (value == nullptr && !seen.insert(name).second) {
        return {};
    }
    // A null uses no members, so nothing inside its shape can rule the case out.
    if (value != nullptr && value->is_null()) {
        return {};
    }
    const ojson &shape = shapes.at(name);
    const std::string type = shape.value("type", "");
    if (type == "blob") {
        return "blobs";
    }
    if (shape.contains("union") || shape.contains("document")) {
        return "unions and documents";
    }
    if (shape.contains("jsonvalue") || shape.contains("eventstream")) {
        return "JSON values and event streams";
    }
    if (type == "structure") {
        if (shape.contains("payload")) {
            return "payload members";
        }
        for (const auto &[memberName, member] : shape.at("members").items()) {
            // Tested before `used` on purpose: the model expects a client to fill in a missing
            // token, so such a member matters even when the parameters leave it out.
            if (member.contains("idempotencyToken")) {
                return "idempotency tokens";
            }
            const bool used = value == nullptr || value->contains(memberName);
            if (!used) {
                continue;
            }
            if (member.contains("xmlAttribute")) {
                return "XML attributes";
            }
            const std::string location = member.value("location", "");
            // Ruled out in both directions, since the reader below takes values from the body and
            // the writer fills only labels, the query string and the body.
            if (location == "header" || location == "headers" || location == "statusCode") {
                return "members bound to headers or the status code";
            }
            if (!output && (location == "uri" || location == "querystring")) {
                const std::string memberType
                    = shapes.at(member.at("shape").get<std::string>()).value("type", "");
                if (memberType == "map") {
                    return "query-string maps";
                }
                // A label may be a string, a whole number or a boolean. Times and floating-point
                // numbers can be written in several ways, so those cases are left out.
                if (location == "uri"
                    && (memberType == "timestamp" || memberType == "float"
                        || memberType == "double")) {
                    return "non-text labels";
                }
            }
            // Headers and the status code were dealt with above, so what gets here is a location
            // that belongs to a request.
            if (output && !location.empty()) {
                return "members bound to the request";
            }
            // The member's own value goes down with its shape, so the rule about used members
            // holds at every depth. The at() cannot fail, because unused members were skipped
            // above.
            auto inner = unsupported(shapes, member.at("shape").get<std::string>(), output, seen,
                value == nullptr ? nullptr : &value->at(memberName));
            if (!inner.empty()) {
                return inner;
            }
        }
    } else if (type == "list" || type == "map") {
        // Only a map's values are inspected; its keys are not.
        const std::string element
            = type == "list" ? shape.at("member").at("shape") : shape.at("value").at("shape");
        if (value == nullptr) {
            return unsupported(shapes, element, output, seen, nullptr);
        }
        // Iterating over a JSON object yields its values, so the same loop serves lists and maps.
        // The first element with a reason settles the case.
        for (const auto &item : *value) {
            auto inner = unsupported(shapes, element, output, seen, &item);
            if (!inner.empty()) {
                return inner;
            }
        }
    }
    return {};
}

// ---- reading answers ----------------------------------------------------------------

ojson readValue(const ojson &shapes, const std::string &shapeName, const AWS::AnswerNode &node,
    ServiceProtocol protocol);

// Walks the model's members and not the answer's, so a field the model does not know is ignored
// and one the answer lacks leaves no key. It and readValue() call each other, which is why that
// one is declared beforehand.
ojson readStructure(
    const ojson &shapes, const ojson &shape, const AWS::AnswerNode &node, ServiceProtocol protocol)
{
    ojson result = ojson::object();
    for (const auto &[memberName, member] : shape.at("members").items()) {
        if (member.contains("location")) {
            continue; // read from headers, not the body
        }
        const std::string memberShapeName = member.at("shape").get<std::string>();
        const ojson &memberShape = shapes.at(memberShapeName);
        const std::string type = memberShape.value("type", "");
        // The model may put this trait on the member or on the list or map shape, and either is
        // enough.
        const bool flattened
            = member.value("flattened", false) || memberShape.value("flattened", false);
        const std::string wireName = member.value("locationName", memberName);
        // A flattened list has no enclosing element: its items are repeated directly in the
        // parent. With the wire name `Item`, <Item>a</Item><Item>b</Item> becomes ["a", "b"]. In
        // the JSON protocols the trait changes nothing, so they take the last branch.
        if (isXML(protocol) && flattened && type == "list") {
            const std::string &elementName = wireName;
            const auto elements = node.flattenedList(elementName);
            // With no enclosing element, an empty list and a missing one look the same, and both
            // are read as missing.
            if (elements.empty()) {
                continue;
            }
            ojson list = ojson::array();
            for (const auto &element : elements) {
                list.push_back(
                    readValue(shapes, memberShape.at("member").at("shape"), element, protocol));
            }
            result[memberName] = list;
        } else if (isXML(protocol) && flattened && type == "map") {
            // Each repeated element is one entry that holds a key element and a value element. The
            // model can rename both; `key` and `value` are the defaults.
            const auto entries
                = node.flattenedMap(wireName, memberShape.at("key").value("locationName", "key"),
                    memberShape.at("value").value("locationName", "value"));
            if (entries.empty()) {
                continue;
            }
            ojson map = ojson::object();
            for (const auto &[key, value] : entries) {
                map[key] = readValue(shapes, memberShape.at("value").at("shape"), value, protocol);
            }
            result[memberName] = map;
        } else {
            const AWS::AnswerNode child = node[wireName];
            // The check keeps a missing member apart from one that is present but empty, which is
            // read and gets its key.
            if (child.isPresent()) {
                result[memberName] = readValue(shapes, memberShapeName, child, protocol);
            }
        }
    }
    return result;
}

// The model's type decides which accessor is used, so the number text in an XML answer is read as
// a number only where the shape says so.
ojson readValue(const ojson &shapes, const std::string &shapeName, const AWS::AnswerNode &node,
    ServiceProtocol protocol)
{
    const ojson &shape = shapes.at(shapeName);
    const std::string type = shape.value("type", "");
    if (type == "structure") {
        return readStructure(shapes, shape, node, protocol);
    }
    if (type == "list") {
        ojson list = ojson::array();
        for (const auto &item : node.items()) {
            list.push_back(readValue(shapes, shape.at("member").at("shape"), item, protocol));
        }
        return list;
    }
    if (type == "map") {
        ojson map = ojson::object();
        // An XML map is a series of entries whose key and value elements can be renamed, while a
        // JSON map is an object that already has its keys.
        const auto entries = isXML(protocol)
            ? node.map(shape.at("key").value("locationName", "key"),
                shape.at("value").value("locationName", "value"))
            : node.map();
        for (const auto &[key, value] : *entries) {
            // An entry without a value is left out of the result.
            if (value.isPresent()) {
                map[key] = readValue(shapes, shape.at("value").at("shape"), value, protocol);
            }
        }
        return map;
    }
    if (type == "integer" || type == "long" || type == "short" || type == "byte") {
        return *node.integer();
    }
    if (type == "float" || type == "double") {
        const double value = *node.number();
        // JSON has no literal for NaN or the infinities, so they become words and are compared as
        // text.
        if (std::isnan(value)) {
            return "NaN";
        }
        if (std::isinf(value)) {
            return value > 0 ? "Infinity" : "-Infinity";
        }
        return value;
    }
    if (type == "boolean") {
        return *node.boolean();
    }
    if (type == "timestamp") {
        // The time becomes epoch seconds with a fraction, cut to whole milliseconds: 1,500 ms
        // gives 1.5.
        const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
            node.timestamp()->time_since_epoch());
        return static_cast<double>(millis.count()) / 1000.0;
    }
    return *node.string();
}

// Plain == would not do: it is strict about floating-point rounding, and for the ordered JSON type
// it also depends on the order of keys. This comparison ignores both at every depth.
bool equivalent(const ojson &expected, const ojson &actual)
{
    if (expected.is_number() && actual.is_number()) {
        const double a = expected.get<double>();
        const double b = actual.get<double>();
        // The tolerance is one millionth of the expected value, but never less than 0.000001: an
        // expected 200 allows a difference of 0.0002, an expected 0.5 allows 0.000001. An integer
        // and a floating-point number can match.
        return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(a));
    }
    if (expected.is_object() && actual.is_object()) {
        // Equal sizes together with finding every expected key below mean that the key sets are
        // the same, so an extra member in the result fails too.
        if (expected.size() != actual.size()) {
            return false;
        }
        for (const auto &[key, value] : expected.items()) {
            if (!actual.contains(key) || !equivalent(value, actual.at(key))) {
                return false;
            }
        }
        return true;
    }
    if (expected.is_array() && actual.is_array()) {
        if (expected.size() != actual.size()) {
            return false;
        }
        for (size_t i = 0; i < expected.size(); ++i) {
            if (!equivalent(expected[i], actual[i])) {
                return false;
            }
        }
        return true;
    }
    // Text, booleans, nulls and values of two different kinds are compared here, so the text "1"
    // does not match the number 1.
    return expected == actual;
}

// A case that gives no status counts as 200, and one without a body gets an empty one.
AWS::HttpResponse responseOf(const ojson &response)
{
    AWS::HttpResponse http;
    http.statusCode = response.value("status_code", 200);
    if (response.contains("headers")) {
        for (const auto &[name, value] : response.at("headers").items()) {
            http.headers.emplace_back(name, value.get<std::string>());
        }
    }
    http.body = response.value("body", "");
    return http;
}

// Counts for one file. A case is either checked or entered under the reason for leaving it out, so
// the printed line shows how much of the data was really used.
struct Tally
{
    int checked = 0;
    std::map<std::string, int> skipped;
    void report(const std::string &file) const
    {
        std::cout << "[protocols] " << file << ": " << checked << " cases checked";
        for (const auto &[reason, count] : skipped) {
            std::cout << ", " << count << " skipped (" << reason << ")";
        }
        std::cout << "\n";
    }
};

// ---- writing requests ---------------------------------------------------------------

std::string capitalized(std::string text)
{
    // Only the ASCII letters a to z are changed, whatever the locale: `fooBar` becomes `FooBar`,
    // and an empty name stays empty.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    }
    return text;
}

// A timestamp parameter in the format its shape asks for (the caller's part).
nlohmann::json timestampValue(const ojson &shape, const ojson &value, const std::string &fallback)
{
    // The caller passes the protocol's usual format as the fallback; it applies only when the
    // shape names none.
    const std::string format = shape.value("timestampFormat", fallback);
    const AWS::Timestamp time = AWS::timestampFromEpochSeconds(value.get<double>());
    if (format == "unixTimestamp") {
        // Passing through text converts between the two JSON types and keeps the number's form, so
        // an integer is not sent as 1422172800.0.
        return nlohmann::json::parse(value.dump());
    }
    if (format == "rfc822") {
        // This format has whole seconds only, so a fraction is dropped. Zero gives "Thu, 01 Jan
        // 1970 00:00:00 GMT".
        const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
        std::tm utc {};
        gmtime_r(&seconds, &utc);
        char text[64];
        std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
        return std::string(text);
    }
    // Reached for iso8601 and for any format name not handled above.
    return AWS::formatISO8601(time);
}

// A case's parameters as the form-field input a caller writes for ec2 and query: wire names,
// lists as arrays (the client adds .N or .member.N), and the two shapes the client leaves to
// its caller written with dotted names: flattened or renamed query lists, and query maps.
nlohmann::json formInput(
    const ojson &shapes, const std::string &shapeName, const ojson &value, ServiceProtocol protocol)
{
    const ojson &shape = shapes.at(shapeName);
    const std::string type = shape.value("type", "");
    if (type == "structure") {
        nlohmann::json object = nlohmann::json::object();
        for (const auto &[memberName, member] : shape.at("members").items()) {
            // Only members the case supplies are written, so an absent one does not turn into an
            // empty field.
            if (!value.contains(memberName)) {
                continue;
            }
            const std::string memberShapeName = member.at("shape").get<std::string>();
            const ojson &memberShape = shapes.at(memberShapeName);
            std::string wireName = member.value("locationName", memberName);
            // For ec2 an explicit queryName is taken as it is. Otherwise the location name, or
            // failing that the member's name, gets a capital first letter: `bar` becomes `Bar`.
            if (protocol == ServiceProtocol::ec2) {
                wireName = member.contains("queryName") ? member.at("queryName").get<std::string>()
                                                        : capitalized(wireName);
            }
            const bool flattened
                = member.value("flattened", false) || memberShape.value("flattened", false);
            const std::string memberType = memberShape.value("type", "");
            const ojson &memberValue = value.at(memberName);
            // These query lists cannot go out as plain arrays, because the client would number
            // them as .member.N. They are numbered here instead, as an object whose keys are the
            // positions.
            if (protocol == ServiceProtocol::query && memberType == "list"
                && (flattened || memberShape.at("member").contains("locationName"))) {
                nlohmann::json numbered = nlohmann::json::object();
                for (size_t i = 0; i < memberValue.size(); ++i) {
                    // Positions on the wire start at 1. A flattened list `Arg` of a and b gives
                    // Arg.1=a and Arg.2=b; with elements named `item` it gives Arg.item.1=a and
                    // Arg.item.2=b.
                    numbered[std::to_string(i + 1)] = formInput(
                        shapes, memberShape.at("member").at("shape"), memberValue[i], protocol);
                }
                if (flattened) {
                    object[wireName] = numbered;
                } else {
                    object[wireName] = {
                        {memberShape.at("member").at("locationName").get<std::string>(), numbered}};
                }
                // An object without entries would produce no field at all. The empty text replaces
                // it so that the list is still sent, as a name with nothing after the equals sign.
                if (memberValue.empty()) {
                    object[wireName] = "";
                }
            } else if (memberType == "map") {
                const std::string keyName = memberShape.at("key").value("locationName", "key");
                const std::string valueName
                    = memberShape.at("value").value("locationName", "value");
                nlohmann::json numbered = nlohmann::json::object();
                size_t index = 0;
                for (const auto &[key, entry] : memberValue.items()) {
                    // Each entry becomes a numbered pair. A map `Arg` holding k with the value v
                    // gives Arg.entry.1.key=k and Arg.entry.1.value=v, or Arg.1.key and
                    // Arg.1.value when it is flattened.
                    numbered[std::to_string(++index)] = {{keyName, key},
                        {valueName,
                            formInput(
                                shapes, memberShape.at("value").at("shape"), entry, protocol)}};
                }
                object[wireName] = flattened ? numbered : nlohmann::json {{"entry", numbered}};
            } else if (memberType == "timestamp") {
                // Works on a copy, because the format given on the member outranks the shape's
                // own, and the shape is shared with other members.
                ojson traits = memberShape;
                if (member.contains("timestampFormat")) {
                    traits["timestampFormat"] = member.at("timestampFormat");
                }
                object[wireName] = timestampValue(traits, memberValue, "iso8601");
            } else {
                // Lists that need no special names end up here too and come back as arrays for the
                // client to number.
                object[wireName] = formInput(shapes, memberShapeName, memberValue, protocol);
            }
        }
        return object;
    }
    if (type == "list") {
        nlohmann::json list = nlohmann::json::array();
        for (const auto &item : value) {
            list.push_back(formInput(shapes, shape.at("member").at("shape"), item, protocol));
        }
        return list;
    }
    if (type == "timestamp") {
        return timestampValue(shape, value, "iso8601");
    }
    // Remaining scalars keep their value and kind; going through text converts them to the JSON
    // type the request uses.
    return nlohmann::json::parse(value.dump());
}

// A case's parameters as a JSON body: wire names, timestamps in epoch seconds.
nlohmann::json jsonInput(const ojson &shapes, const std::string &shapeName, const ojson &value)
{
    const ojson &shape = shapes.at(shapeName);
    const std::string type = shape.value("type", "");
    if (type == "structure") {
        nlohmann::json object = nlohmann::json::object();
        for (const auto &[memberName, member] : shape.at("members").items()) {
            // Members with a location travel in the URI or query string and must not be repeated
            // in the body. The rest-xml check further down relies on this: an empty result means
            // that the case has no body.
            if (!value.contains(memberName) || member.contains("location")) {
                continue;
            }
            const std::string memberShapeName = member.at("shape").get<std::string>();
            ojson traits = shapes.at(memberShapeName);
            // Handled here and not in the recursive call, because a format may be given on the
            // member, and the call would see only the shape.
            if (traits.value("type", "") == "timestamp") {
                if (member.contains("timestampFormat")) {
                    traits["timestampFormat"] = member.at("timestampFormat");
                }
                // A null has no number to format and get<double>() would throw on it, so it is
                // passed on as null.
                object[member.value("locationName", memberName)] = value.at(memberName).is_null()
                    ? nlohmann::json()
                    : timestampValue(traits, value.at(memberName), "unixTimestamp");
                continue;
            }
            object[member.value("locationName", memberName)]
                = jsonInput(shapes, memberShapeName, value.at(memberName));
        }
        return object;
    }
    if (type == "list") {
        nlohmann::json list = nlohmann::json::array();
        for (const auto &item : value) {
            list.push_back(jsonInput(shapes, shape.at("member").at("shape"), item));
        }
        return list;
    }
    // The keys of a map are data, so they are kept unchanged, unlike the members of a structure,
    // which may be renamed.
    if (type == "map") {
        nlohmann::json map = nlohmann::json::object();
        for (const auto &[key, item] : value.items()) {
            map[key] = jsonInput(shapes, shape.at("value").at("shape"), item);
        }
        return map;
    }
    // Timestamps that are elements of lists or maps arrive here as well and stay the number the
    // case gives.
    return nlohmann::json::parse(value.dump());
}

// Text for a label or a query value. It is not percent-encoded here, since the encoding is part of
// what the cases test.
std::string scalarText(const ojson &shapes, const std::string &shapeName, const ojson &value)
{
    const std::string type = shapes.at(shapeName).value("type", "");
    if (type == "timestamp") {
        return AWS::formatISO8601(AWS::timestampFromEpochSeconds(value.get<double>()));
    }
    // dump() would put quotes around a string, so strings are taken out directly; for numbers its
    // output is the text wanted.
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_boolean()) {
        return value.get<bool>() ? "true" : "false";
    }
    return value.dump();
}

// Splits a form body at each & so that two bodies can be compared without regard to the order of
// their fields. A multiset is used so that a field sent twice does not equal one sent once:
// "a=1&b=2&a=1" gives a=1 twice and b=2.
std::multiset<std::string> formFieldSet(const std::string &body)
{
    std::multiset<std::string> fields;
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos) {
            end = body.size();
        }
        fields.insert(body.substr(start, end - start));
        // Steps over the separator. At the last field this goes past the end and stops the loop,
        // so a trailing & adds no empty field.
        start = end + 1;
    }
    return fields;
}

const std::vector<std::string> protocolFiles
    = {"ec2", "query", "json", "json_1_0", "rest-json", "rest-xml"};

// Runs `check` on every case of the six protocol files in one folder, with a tally of what
// was checked and what was left out, printed per file.
template<typename Check> void forEachCase(const fs::path &root, Check check)
{
    // `check` returns nothing: it reports through test expectations and the tally. A return inside
    // it ends one case, and the loop goes on with the next.
    for (const std::string &file : protocolFiles) {
        Tally tally;
        for (const auto &suite : loadCases(root / (file + ".json"))) {
            const AWS::ServiceDescriptor service = descriptorFor(suite.at("metadata"));
            // This refers into the parsed file, which the range-for loop keeps alive until its
            // last suite is done.
            const ojson &shapes = suite.at("shapes");
            for (const auto &testCase : suite.at("cases")) {
                // Puts the file and the case's id on any failure inside the check, which could not
                // be told apart otherwise, since all cases run through the same lines.
                SCOPED_TRACE(file + " " + testCase.at("id").get<std::string>());
                check(service, shapes, testCase, tally);
            }
        }
        tally.report(root.filename().string() + "/" + file);
        // Skipping is normal for single cases, but a file with nothing checked would pass without
        // testing anything, so it counts as a failure.
        EXPECT_GT(tally.checked, 0) << file;
    }
}

} // namespace

// Each case is a recorded answer. Error cases compare the code and, if given, the message. Other
// cases are parsed by the client, read through the model by readValue() and compared with the
// expected result.
TEST(ProtocolSuite, AnswersAndErrorsAreReadAsTheCasesExpect)
{
    const fs::path root = nimbrel::test::testdataDir() / "aws/protocols/output";
    NIMBREL_REQUIRE_OR_SKIP(fs::exists(root), "protocol test data missing at " + root.string());
    forEachCase(root,
        [](const AWS::ServiceDescriptor &service, const ojson &shapes, const ojson &testCase,
            Tally &tally) {
            const AWS::HttpResponse http = responseOf(testCase.at("response"));
            // Error cases leave early: they have no output shape to walk, so the search for
            // unsupported members does not concern them.
            if (testCase.contains("errorCode")) {
                const AWS::AWSError error = AWS::parseError(service, http);
                EXPECT_EQ(error.code(), testCase.at("errorCode").get<std::string>());
                if (testCase.contains("errorMessage")) {
                    EXPECT_EQ(error.message(), testCase.at("errorMessage").get<std::string>());
                }
                ++tally.checked;
                return;
            }
            const ojson &given = testCase.at("given");
            std::string reason;
            // The form protocols answer in XML, and a body without a single < cannot hold a
            // document.
            const bool emptyXMLAnswer = (service.protocol == ServiceProtocol::ec2
                                            || service.protocol == ServiceProtocol::query)
                && http.body.find('<') == std::string::npos;
            if (emptyXMLAnswer) {
                // Refused on purpose: every operation called has output, and a 200 without
                // a document is a broken answer, never to be read as an empty one.
                reason = "empty ec2/query answers";
            } else if (!testCase.contains("result")) {
                reason = "no expected result";
            } else if (given.contains("output")) {
                std::set<std::string> seen;
                // The expected result is passed as the value, so an unsupported member counts only
                // where the case really expects it in the answer.
                reason = unsupported(
                    shapes, given.at("output").at("shape"), true, seen, &testCase.at("result"));
            }
            if (!reason.empty()) {
                ++tally.skipped[reason];
                return;
            }
            try {
                const auto response
                    = AWS::parseSuccess(service, given.at("name").get<std::string>(), http);
                // An operation without output, or an answer without a body, is compared as an
                // empty object and so matches an expected {}.
                ojson actual = ojson::object();
                if (given.contains("output") && response.body.isPresent()) {
                    actual = readValue(
                        shapes, given.at("output").at("shape"), response.body, service.protocol);
                }
                EXPECT_TRUE(equivalent(testCase.at("result"), actual))
                    << "expected " << testCase.at("result").dump() << "\n  actual "
                    << actual.dump();
            } catch (const std::exception &error) {
                // The exception is turned into a failure of this case, so the remaining cases
                // still run.
                ADD_FAILURE() << error.what();
            }
            // Counts what was attempted, not what passed; a failing case has already been
            // reported.
            ++tally.checked;
        });
}

// Each case is turned into the request a caller would build, and the HTTP request written from it
// is compared piece by piece: method, URI, body and the listed headers. Cases that need something
// the client does not write are sorted out first, with a reason for the tally.
TEST(ProtocolSuite, RequestsAreWrittenAsTheCasesExpect)
{
    const fs::path root = nimbrel::test::testdataDir() / "aws/protocols/input";
    NIMBREL_REQUIRE_OR_SKIP(fs::exists(root), "protocol test data missing at " + root.string());
    forEachCase(root,
        [](const AWS::ServiceDescriptor &service, const ojson &shapes, const ojson &testCase,
            Tally &tally) {
            const ojson &given = testCase.at("given");
            const ojson &expected = testCase.at("serialized");
            std::string reason;
            if (given.contains("endpoint")) {
                reason = "host prefixes";
            } else if (given.contains("requestcompression") || given.contains("httpChecksum")
                || given.contains("httpChecksumRequired")) {
                reason = "compression and checksums";
            } else if (given.contains("input")) {
                std::set<std::string> seen;
                // Stands in when a case has no parameters. A null pointer would mean something
                // else to unsupported(): it would examine the whole shape instead of only the
                // members used. It is a variable because its address is passed on.
                const ojson noParams = ojson::object();
                reason = unsupported(shapes, given.at("input").at("shape"), false, seen,
                    testCase.contains("params") ? &testCase.at("params") : &noParams);
            }
            const bool rest = service.protocol == ServiceProtocol::restJson
                || service.protocol == ServiceProtocol::restXml;
            const ojson params = testCase.value("params", ojson::object());
            // The caller writes XML bodies itself, so only rest-xml cases without one can run.
            // jsonInput() serves as the test: anything left after dropping the URI and query
            // members would have to go in a body.
            if (reason.empty() && service.protocol == ServiceProtocol::restXml
                && given.contains("input")) {
                const auto body = jsonInput(shapes, given.at("input").at("shape"), params);
                if (!body.empty()) {
                    reason = "XML request bodies (written by the caller)";
                }
            }
            if (!reason.empty()) {
                ++tally.skipped[reason];
                return;
            }

            AWS::Endpoint endpoint;
            endpoint.scheme = "https";
            endpoint.host = "example.com";
            if (expected.contains("host")) {
                const std::string host = expected.at("host").get<std::string>();
                // A case's host may have a path attached: "example.com/base" is split into the
                // host "example.com" and the base path "/base". Without a slash the whole text is
                // the host.
                const size_t slash = host.find('/');
                endpoint.host = host.substr(0, slash);
                endpoint.basePath = slash == std::string::npos ? "" : host.substr(slash);
            }
            AWS::OperationRequest request;
            request.name = given.at("name").get<std::string>();
            // Only the REST protocols take the method and the URI pattern from the operation; for
            // the others the request keeps its own defaults.
            if (rest) {
                request.method = given.at("http").at("method").get<std::string>();
                request.requestUri = given.at("http").at("requestUri").get<std::string>();
            }
            if (given.contains("input")) {
                const std::string inputShape = given.at("input").at("shape");
                if (!rest) {
                    // These protocols carry all their parameters in the body, so the input is
                    // built in one step and needs no sorting by location.
                    request.input = service.protocol == ServiceProtocol::json
                        ? jsonInput(shapes, inputShape, params)
                        : formInput(shapes, inputShape, params, service.protocol);
                } else {
                    for (const auto &[memberName, member] :
                        shapes.at(inputShape).at("members").items()) {
                        if (!params.contains(memberName)) {
                            continue;
                        }
                        const std::string location = member.value("location", "");
                        const std::string wireName = member.value("locationName", memberName);
                        const std::string memberShape = member.at("shape");
                        const ojson &value = params.at(memberName);
                        // A null parameter counts as not given, so it produces neither a label nor
                        // a query field.
                        if (value.is_null()) {
                            continue;
                        }
                        if (location == "uri") {
                            // Labels are stored under their wire name, which is the name the
                            // placeholders in the URI pattern use.
                            request.labels[wireName] = scalarText(shapes, memberShape, value);
                        } else if (location == "querystring") {
                            // A list is sent by repeating the name: `id` with a and b gives id=a
                            // and id=b, in the list's order. An empty list adds nothing.
                            if (value.is_array()) {
                                for (const auto &item : value) {
                                    request.query.emplace_back(wireName,
                                        scalarText(shapes,
                                            shapes.at(memberShape).at("member").at("shape"), item));
                                }
                            } else {
                                request.query.emplace_back(
                                    wireName, scalarText(shapes, memberShape, value));
                            }
                        }
                    }
                    // A body goes out ({} at least) when the operation has body members.
                    bool hasBodyMembers = false;
                    // Looks at the model and not at the parameters, so an operation that could
                    // have a body gets {} even when the case fills in none of it.
                    for (const auto &[memberName, member] :
                        shapes.at(inputShape).at("members").items()) {
                        hasBodyMembers = hasBodyMembers || !member.contains("location");
                    }
                    // A null input stands for no body at all, which is different from the empty
                    // object.
                    request.input = hasBodyMembers
                        ? nlohmann::json(jsonInput(shapes, inputShape, params))
                        : nlohmann::json();
                }
            }

            AWS::HttpRequest http;
            try {
                http = AWS::serializeRequest(service, endpoint, request);
            } catch (const std::exception &error) {
                ADD_FAILURE() << error.what();
                // Leaves before the count, so a request that could not be written is reported as a
                // failure but not as checked.
                return;
            }
            ++tally.checked;
            EXPECT_EQ(http.method, expected.at("method").get<std::string>());
            // Joined the way the cases write it, with the question mark only when there is a
            // query, so `/path?` never appears for an empty one.
            const std::string uri = http.path + (http.query.empty() ? "" : "?" + http.query);
            EXPECT_EQ(uri, expected.at("uri").get<std::string>());
            const std::string expectedBody = expected.value("body", "");
            if (service.protocol == ServiceProtocol::ec2
                || service.protocol == ServiceProtocol::query) {
                // The input object does not keep the model's order of members, so the fields are
                // compared as a set and not as one text.
                EXPECT_EQ(formFieldSet(http.body), formFieldSet(expectedBody));
            } else if (expectedBody.empty() || http.body.empty()) {
                // No body and {} count as the same. Both sides must be blank in this sense, or
                // neither: {} sent where nothing is expected passes, while {"a":1} sent there
                // fails.
                EXPECT_EQ(http.body.empty() || http.body == "{}",
                    expectedBody.empty() || expectedBody == "{}")
                    << http.body << " vs " << expectedBody;
            } else {
                // Parsed before the comparison, so spacing and the order of keys do not matter.
                EXPECT_EQ(nlohmann::json::parse(http.body), nlohmann::json::parse(expectedBody));
            }
            // Only the headers the case names are compared; further ones in the request are not a
            // failure.
            if (expected.contains("headers")) {
                for (const auto &[name, value] : expected.at("headers").items()) {
                    const std::string wanted = value.get<std::string>();
                    // The placeholder matches no expected value and shows in the failure text that
                    // the header was not sent.
                    const std::string sent = http.header(name).value_or("<missing>");
                    // The form content type goes with "; charset=utf-8", as the SDKs send it.
                    EXPECT_TRUE(sent == wanted || sent.starts_with(wanted + ";"))
                        << name << ": " << sent << " vs " << wanted;
                }
            }
        });
}
