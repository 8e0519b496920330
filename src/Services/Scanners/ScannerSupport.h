#pragma once

#include "AWS/AnswerNode.h"
#include "AWS/OperationRequest.h"
#include "Models/AWSResource.h"
#include "Services/ScanStep.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace AWS {
class CancellationFlag;
}

// What every scanner shares: writing property texts in their fixed forms from answer
// members, and following an operation's pages.
namespace ScannerSupport {

// Each writes the key only when the member is present.
void putText(AWSResource &resource, const std::string &key, const AWS::AnswerNode &value);
void putBoolean(AWSResource &resource, const std::string &key, const AWS::AnswerNode &value);
void putInteger(AWSResource &resource, const std::string &key, const AWS::AnswerNode &value,
    std::string_view unit = {});
// Always writes the key; an absent count reads "0".
void putCount(AWSResource &resource, const std::string &key, const AWS::AnswerNode &value);
void putNumber(AWSResource &resource, const std::string &key, const AWS::AnswerNode &value);
void putDate(AWSResource &resource, const std::string &key, const AWS::AnswerNode &value);
// Writes the entries joined by the separator, only when there is at least one.
void putList(AWSResource &resource, const std::string &key, const std::vector<std::string> &entries,
    std::string_view separator = ", ");

// The texts of a list's entries (or of one member of each entry) that are present, in order.
std::vector<std::string> texts(
    const std::vector<AWS::AnswerNode> &entries, std::string_view member = {});

// The last non-empty piece of the text cut at every separator; the whole text when none.
std::string lastPiece(const std::string &text, char separator);

// Puts a page token into the request that asks for the next page.
using TokenSetter = std::function<void(AWS::OperationRequest &, const std::string &)>;
// As an input member (ec2, query, json).
TokenSetter inputMember(std::string name);
// As a query parameter (rest-json, rest-xml).
TokenSetter queryParameter(std::string name);

// What else, beside the answer's token, decides whether another page is asked for.
struct PageRule
{
    // An answer member that must also be true (a truncation flag such as IsTruncated).
    std::string_view moreFlag;
    // An answer list that must hold an entry: a page without one ends the listing.
    std::string_view nonEmptyList;
    // Ends the request in flight when set (the time-limited calls).
    const AWS::CancellationFlag *cancel = nullptr;
    // A listing with more pages than this is an error rather than one that never ends: at
    // the largest page sizes it would hold millions of records.
    std::size_t maxPages = 10'000;
};

// Sends the request and hands each answer's body to `page`, asking again with the answer's
// `tokenMember` for as long as the answer carries one. A failed page fails the whole call, and
// so does a token the listing has seen before or a page past rule.maxPages.
void forEachPage(const ScanClient &client, AWS::OperationRequest request,
    std::string_view tokenMember, const TokenSetter &setToken,
    const std::function<void(const AWS::AnswerNode &body)> &page, const PageRule &rule = {});

// The common loop over an item list: each page's items in order, each handed to `convert`,
// which appends its records (none for an item it skips).
using ItemConverter = std::function<void(const AWS::AnswerNode &item, std::vector<AWSResource> &)>;
std::vector<AWSResource> scanPages(const ScanClient &client, AWS::OperationRequest request,
    std::string_view tokenMember, const TokenSetter &setToken, std::string_view itemList,
    const ItemConverter &convert, const PageRule &rule = {});

// Sends the request once.
AWS::AnswerNode callOnce(const ScanClient &client, const AWS::OperationRequest &request,
    const AWS::CancellationFlag *cancel = nullptr);

// A follow-up request about one listed item (its attributes): the answer's member, or an
// absent node when the request fails, so that one item the caller may not read never hides
// the others.
AWS::AnswerNode memberOrAbsent(
    const ScanClient &client, const AWS::OperationRequest &request, std::string_view member);

// The requests that describe each listed item where an item that cannot be described is left
// out (DescribeTable, DescribeKey, DescribeCluster). A policy that allows the listing but not
// the description would otherwise show an account with none of them, so what was left out
// is counted and reported with the records.
class ItemDescriptions
{
public:
    // `items`: what is listed, in the plural ("tables").
    explicit ItemDescriptions(std::string items);

    // The answer's member, or an absent node when the request fails.
    AWS::AnswerNode describe(
        const ScanClient &client, const AWS::OperationRequest &request, std::string_view member);

    // The records, with "<n> of <m> <items> could not be described: <first error>" when any
    // description failed.
    ScanOutput finish(std::vector<AWSResource> resources) const;

private:
    std::string m_items;
    std::size_t m_asked = 0;
    std::size_t m_failed = 0;
    std::string m_firstError;
};

} // namespace ScannerSupport
