/*
 * Pages through ListPipelines, reading the token from nextToken and sending it back under the same
 * name, and turns each named summary into a record.
 */
#include "Services/Scanners/CodePipelineScanner.h"

#include "AWS/ServiceClient.h"
#include "Services/Scanners/ScannerSupport.h"

using AWS::AnswerNode;
using namespace ScannerSupport;

std::vector<AWSResource> CodePipelineScanner::scanPipelines() const
{
    return scanPages(client, AWS::OperationRequest::rpc("ListPipelines"), "nextToken",
        inputMember("nextToken"), "pipelines", [](const AnswerNode &item, auto &result) {
            const auto name = item["name"].string();
            // The name is the source of both the id and the display name, so a summary without one
            // is skipped; a pipeline called deploy gets the id codepipeline-deploy.
            if (!name)
                return;
            AWSResource pipeline;
            // Pipeline summaries carry no ARN.
            pipeline.id = "codepipeline-" + *name;
            pipeline.serviceType = AWSServiceType::codePipeline;
            pipeline.name = *name;
            putDate(pipeline, "created", item["created"]);
            putDate(pipeline, "updated", item["updated"]);
            putInteger(pipeline, "version", item["version"]);
            result.push_back(std::move(pipeline));
        });
}
