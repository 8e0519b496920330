/*
 * Tests the shared paging loop through a small SQS listing, looking at how it ends when a service
 * keeps handing out tokens. The fixture turns a list of tokens into scripted pages, and the tests
 * count requests to see where the loop stopped. A repeated token and a listing past its page limit
 * both end in an error naming the operation.
 */
#include "Services/Scanners/ScannerPagingTest.h"

#include "AWS/AWSError.h"
#include "Services/Scanners/ScannerSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

class PagingLoop : public nimbrel::test::ScannerPagingTest
{
protected:
    // Answers one page per token, each holding one queue and the next token (none: the last).
    void pagesWithTokens(const std::vector<std::optional<std::string>> &tokens)
    {
        // Each page holds one queue, so the number of records equals the number of pages read.
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            json page = {{"QueueUrls", {"https://q/" + std::to_string(i)}}};
            if (tokens[i])
                page["NextToken"] = *tokens[i];
            answerJSON(page);
        }
    }

    std::vector<AWSResource> listQueues(ScannerSupport::PageRule rule = {})
    {
        return ScannerSupport::scanPages(
            client(AWS::ServiceDescriptor::sqs()), AWS::OperationRequest::rpc("ListQueues"),
            "NextToken", ScannerSupport::inputMember("NextToken"), "QueueUrls",
            [](const AWS::AnswerNode &item, std::vector<AWSResource> &result) {
                result.push_back(AWSResource {
                    item.string().value_or(""), AWSServiceType::sqs, "q", {}, std::nullopt, {}});
            },
            rule);
    }
};

// A listing that would never end is an error that names it, not a scan that runs for ever.
TEST_F(PagingLoop, ATokenSeenBeforeInTheListingEndsIt)
{
    const struct
    {
        const char *name;
        std::vector<std::optional<std::string>> tokens;
        // Counts the request whose answer brought the repeated token. For A, B, A that is the
        // third, which a comparison with only the previous token would miss.
        std::size_t requests;
    } cases[] = {
        {"the same token again", {"A", "A"}, 2},
        {"tokens taking turns", {"A", "B", "A"}, 3},
        {"back to the first after several", {"A", "B", "C", "D", "B"}, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = server.requestCount();
        pagesWithTokens(c.tokens);
        try {
            listQueues();
            // Without this, a listing that simply returned would pass.
            ADD_FAILURE() << "the listing went on";
        } catch (const AWS::AWSError &error) {
            EXPECT_EQ(std::string(error.what()),
                "The service returned a page token it had returned before for ListQueues.");
        }
        EXPECT_EQ(server.requestCount() - before, c.requests);
    }
}

TEST_F(PagingLoop, AListingPastItsPageLimitEndsWithAnErrorThatNamesIt)
{
    pagesWithTokens({"t1", "t2", std::nullopt});
    EXPECT_EQ(listQueues({.maxPages = 3}).size(), 3u) << "exactly the limit is fine";

    // The third page still has a token, so a fourth would be needed and the limit of 3 is
    // exceeded.
    pagesWithTokens({"t1", "t2", "t3", std::nullopt});
    try {
        listQueues({.maxPages = 3});
        ADD_FAILURE() << "the listing went past its limit";
    } catch (const AWS::AWSError &error) {
        EXPECT_EQ(std::string(error.what()), "The service had more than 3 pages for ListQueues.");
    }
    // Three requests from each listing: the fourth page is never asked for.
    EXPECT_EQ(server.requestCount(), 6u);
}

} // namespace
