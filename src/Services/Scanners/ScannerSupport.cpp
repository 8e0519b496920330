/*
 * Holds the paging loop, the follow-up requests and the property writers that the scanners build
 * on. A scanner hands scanPages a request, a token setter and a converter; forEachPage sends the
 * request through callOnce, passes on each body and puts the next token into the same request.
 * Errors in a listing propagate and discard its records, while errors about a single item are
 * absorbed by memberOrAbsent or counted by ItemDescriptions.
 */
#include "Services/Scanners/ScannerSupport.h"

#include "AWS/AWSError.h"
#include "AWS/ServiceClient.h"
#include "Models/PropertyText.h"

#include <exception>
#include <string>
#include <unordered_set>
#include <utility>

namespace ScannerSupport {

void putText(AWSResource &resource, const std::string &key, const AWS::AnswerNode &value)
{
    // A present but empty text is still written; an absent one leaves any earlier value of the key
    // untouched.
    if (auto text = value.string())
        resource.properties[key] = std::move(*text);
}

void putBoolean(AWSResource &resource, const std::string &key, const AWS::AnswerNode &value)
{
    if (const auto flag = value.boolean())
        resource.properties[key] = PropertyText::boolean(*flag);
}

void putInteger(AWSResource &resource, const std::string &key, const AWS::AnswerNode &value,
    std::string_view unit)
{
    // The unit is appended without a space, so callers that want one include it, as in " MB".
    if (const auto number = value.integer())
        resource.properties[key] = PropertyText::integer(*number) + std::string(unit);
}

void putCount(AWSResource &resource, const std::string &key, const AWS::AnswerNode &value)
{
    resource.properties[key] = PropertyText::integer(value.integer().value_or(0));
}

void putNumber(AWSResource &resource, const std::string &key, const AWS::AnswerNode &value)
{
    if (const auto number = value.number())
        resource.properties[key] = PropertyText::floatingPoint(*number);
}

void putDate(AWSResource &resource, const std::string &key, const AWS::AnswerNode &value)
{
    if (const auto instant = value.timestamp())
        resource.properties[key] = PropertyText::date(*instant);
}

void putList(AWSResource &resource, const std::string &key, const std::vector<std::string> &entries,
    std::string_view separator)
{
    if (!entries.empty())
        resource.properties[key] = PropertyText::joined(entries, separator);
}

std::vector<std::string> texts(const std::vector<AWS::AnswerNode> &entries, std::string_view member)
{
    std::vector<std::string> found;
    for (const auto &entry : entries) {
        // Entries without a text are dropped, so the result can be shorter than the input and its
        // positions need not match.
        auto text = member.empty() ? entry.string() : entry[member].string();
        if (text)
            found.push_back(std::move(*text));
    }
    return found;
}

std::string lastPiece(const std::string &text, char separator)
{
    std::string last;
    std::size_t start = 0;
    // Each pass takes one piece and remembers it if it is not empty. "a/b/" yields "a", then "b",
    // then an empty piece at the end that is ignored, so the result is "b". As start moves to end
    // + 1, it passes the size after the final piece and the loop stops.
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            last = text.substr(start, end - start);
        start = end + 1;
    }
    return last.empty() ? text : last;
}

TokenSetter inputMember(std::string name)
{
    // The setter owns its copy of the name, so it stays usable after the call that made it.
    // Assigning by key replaces the token of the page before.
    return [name = std::move(name)](AWS::OperationRequest &request, const std::string &token) {
        request.input[name] = token;
    };
}

TokenSetter queryParameter(std::string name)
{
    return [name = std::move(name)](AWS::OperationRequest &request, const std::string &token) {
        // The query is a list that may hold a name twice, so the old token is removed before the
        // new one is appended. Other parameters, such as a page size, stay in place for the next
        // page.
        std::erase_if(request.query, [&](const auto &entry) { return entry.first == name; });
        request.query.emplace_back(name, token);
    };
}

AWS::AnswerNode callOnce(const ScanClient &client, const AWS::OperationRequest &request,
    const AWS::CancellationFlag *cancel)
{
    return client->call(request, cancel).body;
}

AWS::AnswerNode memberOrAbsent(
    const ScanClient &client, const AWS::OperationRequest &request, std::string_view member)
{
    try {
        return callOnce(client, request)[member];
    } catch (const std::exception &) {
        // The error is dropped without a trace here; use ItemDescriptions::describe where the
        // failure must be reported.
        return {};
    }
}

ItemDescriptions::ItemDescriptions(std::string items)
    : m_items(std::move(items))
{ }

AWS::AnswerNode ItemDescriptions::describe(
    const ScanClient &client, const AWS::OperationRequest &request, std::string_view member)
{
    // Counted before the call, so that failed requests are part of the total as well.
    ++m_asked;
    try {
        return callOnce(client, request)[member];
    } catch (const std::exception &error) {
        // Only the first failure's text is kept, as later ones just raise the count. An answer
        // that arrives without the member is not counted as a failure.
        if (m_failed++ == 0)
            m_firstError = error.what();
        return {};
    }
}

ScanOutput ItemDescriptions::finish(std::vector<AWSResource> resources) const
{
    ScanOutput output(std::move(resources));
    // With 5 keys asked and 2 failed, the text begins "2 of 5 keys could not be described: ". With
    // no failure leftOut is not touched.
    if (m_failed > 0)
        output.leftOut = std::to_string(m_failed) + " of " + std::to_string(m_asked) + " " + m_items
            + " could not be described: " + m_firstError;
    return output;
}

void forEachPage(const ScanClient &client, AWS::OperationRequest request,
    std::string_view tokenMember, const TokenSetter &setToken,
    const std::function<void(const AWS::AnswerNode &body)> &page, const PageRule &rule)
{
    // A service that hands back a token it gave before (the same one, or A, B, A, B …) would
    // keep the scan asking, and holding the pages, for ever.
    std::unordered_set<std::string> seenTokens;
    for (std::size_t pages = 1;; ++pages) {
        const AWS::AnswerNode body = callOnce(client, request, rule.cancel);
        // The body is handed over before any stop rule is tested, so the last page's items are
        // included. It also means the callback has already seen a page whose token then raises an
        // error.
        page(body);
        // When a flag is named, its absence counts as false and ends the listing even if a token
        // is present.
        if (!rule.moreFlag.empty() && !body[rule.moreFlag].boolean().value_or(false))
            return;
        if (!rule.nonEmptyList.empty() && body[rule.nonEmptyList].items().empty())
            return;
        const auto token = body[tokenMember].string();
        if (!token || token->empty())
            return;
        // With tokens A, B, A the third answer fails here, because insert reports that A is
        // already in the set.
        if (!seenTokens.insert(*token).second)
            throw AWS::AWSError(AWS::AWSError::Kind::malformedResponse,
                "The service returned a page token it had returned before for " + request.name
                    + ".");
        // Reached only when a further page is due: with a limit of 3, a listing of exactly 3 pages
        // succeeds, and one whose third answer carries a new token fails.
        if (pages == rule.maxPages)
            throw AWS::AWSError(AWS::AWSError::Kind::malformedResponse,
                "The service had more than " + std::to_string(rule.maxPages) + " pages for "
                    + request.name + ".");
        // The same request object is reused, so whatever the setter does not replace is sent again
        // with the next page.
        setToken(request, *token);
    }
}

std::vector<AWSResource> scanPages(const ScanClient &client, AWS::OperationRequest request,
    std::string_view tokenMember, const TokenSetter &setToken, std::string_view itemList,
    const ItemConverter &convert, const PageRule &rule)
{
    std::vector<AWSResource> result;
    forEachPage(
        client, std::move(request), tokenMember, setToken,
        [&](const AWS::AnswerNode &body) {
            // The converter appends straight to the shared result, so records keep the order of
            // the pages and of the items in them. If a later page throws, the records gathered so
            // far are lost with it.
            for (const auto &item : body[itemList].items())
                convert(item, result);
        },
        rule);
    return result;
}

} // namespace ScannerSupport
