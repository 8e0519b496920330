/*
 * Writes an infrastructure graph as one Terraform configuration: a header, the provider with its
 * region, then a resource block for each record of the exported kinds. Writer gives each record a
 * label at construction, before any text is produced, because blocks refer to one another by
 * label. write() then walks the kinds in order, and writeBlock() formats each record, appending to
 * one shared text. Names and other record texts reach the file through sanitize() or quoted(),
 * while numbers and booleans pass the strict checks in ExportValue.
 */
#include "Services/Export/TerraformExporter.h"

#include "Models/ResourceProperties.h"
#include "Platform/UnicodeText.h"
#include "Services/Export/ExportValue.h"
#include "Services/Export/ExportedResources.h"
#include "Services/Export/UniqueNames.h"

#include <QChar>
#include <QList>
#include <QString>

#include <array>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace {

using enum AWSServiceType;
using ExportValue::appendUtf8;
using ExportValue::property;
using ExportValue::propertyOr;

// This list decides both which kinds are written and the order of their blocks. A kind added here
// also needs a case in resourceType() and in writeBlock().
constexpr std::array exportedKinds {
    vpc, subnet, internetGateway, natGateway, securityGroup, ec2, rds, lambda, s3, elb, apiGateway};

// A block label from a name: blanks, "-", "." and "/" become "_"; then only letters, digits and
// "_" are kept, so the label is an identifier a reference can name. A leading digit gets a "_"
// before it and keeps the case; any other label is lower-cased; "resource" when nothing is left.
std::string sanitize(std::string_view name)
{
    // Working on whole code points lets a character outside the basic plane be classified as one
    // character, not as two surrogates.
    const QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    std::u32string kept;
    for (const uint c : text.toUcs4()) {
        if (c == ' ' || c == '-' || c == '.' || c == '/' || c == '_') {
            kept.push_back(U'_');
            continue;
        }
        switch (QChar::category(c)) {
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
        case QChar::Letter_Modifier:
        case QChar::Letter_Other:
        case QChar::Number_DecimalDigit:
        case QChar::Number_Letter:
            kept.push_back(static_cast<char32_t>(c));
            break;
        // A mark at the start or right after "_" has no letter to join and is dropped.
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
            // Accents stay with the letter they belong to.
            if (!kept.empty() && kept.back() != U'_')
                kept.push_back(static_cast<char32_t>(c));
            break;
        // Other characters vanish without a "_" in their place: "Web (prod)!" becomes "web_prod".
        default:
            break;
        }
    }
    // Reached for names such as "!!!". A name of separators only, such as "---", is not empty here
    // and becomes "___".
    if (kept.empty())
        return "resource";
    const QString label = QString::fromUcs4(kept.data(), static_cast<qsizetype>(kept.size()));
    // Terraform names may not begin with a digit. "2024-Web" becomes "_2024_Web", with its capital
    // kept.
    if (QChar::isNumber(kept.front()))
        return "_" + label.toStdString();
    return label.toLower().toStdString();
}

// A quoted string of HCL's native syntax: backslash and quote escaped, line breaks and tabs as
// \n, \r and \t, other control characters as \u escapes, and "${" and "%{" doubled so that no
// template sequence begins.
std::string quoted(std::string_view value)
{
    // Decoding replaces any invalid UTF-8 sequence, so the file is always valid UTF-8.
    const QList<uint> scalars
        = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())).toUcs4();
    std::string out = "\"";
    out.reserve(value.size() + 2);
    for (qsizetype i = 0; i < scalars.size(); ++i) {
        const uint c = scalars[i];
        // Only a brace directly after the sign starts a template, so "${a}" is written as "$${a}"
        // while "$5" stays as it is. The bounds check covers a sign at the very end.
        const bool beforeBrace = i + 1 < scalars.size() && scalars[i + 1] == '{';
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '$':
        case '%':
            out += static_cast<char>(c);
            if (beforeBrace)
                out += static_cast<char>(c);
            break;
        default:
            if (c < 0x20 || c == 0x7f) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04X", c);
                out += buffer;
            } else if (c < 0x80) {
                out += static_cast<char>(c);
            } else {
                appendUtf8(out, static_cast<char32_t>(c));
            }
        }
    }
    out += '"';
    return out;
}

// The empty result is for kinds outside exportedKinds, which Writer does not ask for.
std::string_view resourceType(AWSServiceType kind)
{
    switch (kind) {
    case vpc:
        return "aws_vpc";
    case subnet:
        return "aws_subnet";
    case internetGateway:
        return "aws_internet_gateway";
    case natGateway:
        return "aws_nat_gateway";
    case securityGroup:
        return "aws_security_group";
    case ec2:
        return "aws_instance";
    case rds:
        return "aws_db_instance";
    case lambda:
        return "aws_lambda_function";
    case s3:
        return "aws_s3_bucket";
    case elb:
        return "aws_lb";
    case apiGateway:
        return "aws_api_gateway_rest_api";
    default:
        return {};
    }
}

} // namespace

// Serves a single export. It keeps a reference to the exporter and pointers into its graph, so
// both must outlive it unchanged.
class TerraformExporter::Writer
{
public:
    explicit Writer(const TerraformExporter &exporter)
        : m_exporter(exporter)
        , m_resources(exporter.graph, exportedKinds)
    {
        // Labels need only be unique among the blocks of one resource type.
        for (const AWSServiceType kind : exportedKinds) {
            // A new set for each kind lets a VPC and a subnet both be called "main", since
            // aws_vpc.main and aws_subnet.main are different addresses. The first pass reserves
            // all the sanitized names, so every base label is known before the second pass claims
            // one. Claims follow the sorted record order, not the graph's insertion order.
            UniqueNames names;
            for (const AWSResource *resource : m_resources.of(kind))
                names.reserve(sanitize(resource->name));
            for (const AWSResource *resource : m_resources.of(kind))
                m_labels.emplace(resource, names.claim(sanitize(resource->name)));
        }
    }

    std::string write()
    {
        line("# Generated by Nimbrel");
        line("# This file represents your scanned AWS infrastructure as Terraform configuration.");
        line("# Review and adjust before applying.");
        line("");
        line("terraform {");
        line("  required_providers {");
        line("    aws = {");
        line("      source  = \"hashicorp/aws\"");
        line("      version = \"~> 5.0\"");
        line("    }");
        line("  }");
        line("}");
        line("");
        line("provider \"aws\" {");
        // The region may come from a record's text, so it is quoted like any other value.
        line("  region = " + quoted(m_exporter.detectRegion()));
        line("}");
        for (const AWSServiceType kind : exportedKinds) {
            for (const AWSResource *resource : m_resources.of(kind))
                writeBlock(*resource);
        }
        // A member is not moved implicitly on return, so std::move avoids copying the whole text.
        // It also leaves the writer without its text, so write() is to be called once.
        return std::move(m_text);
    }

private:
    // Labels are found by the record's address, so the argument must be the graph's own record and
    // not a copy. at() throws for a record without a label; records from m_resources.of() and
    // block() have one, because both return exported kinds only.
    const std::string &label(const AWSResource &resource) const { return m_labels.at(&resource); }

    void line(std::string_view text)
    {
        m_text += text;
        m_text += '\n';
    }

    // Leaves the block open. The caller must close it, either with tagEnding() or with its own "}"
    // line.
    void head(const AWSResource &resource)
    {
        line("resource \"" + std::string(resourceType(resource.serviceType)) + "\" \""
            + label(resource) + "\" {");
    }

    void tagEnding(const AWSResource &resource)
    {
        line("  tags = {");
        line("    Name = " + quoted(resource.name));
        line("  }");
        line("}");
    }

    // `field = <type>.<label>.id` for the block of `kind` stored under `id`; an id the
    // configuration declares no such block for is kept as a comment, since a reference to it
    // would name an undeclared resource.
    void reference(
        const std::optional<std::string> &id, std::string_view field, AWSServiceType kind)
    {
        // A record without an id gets no line at all, not even the comment.
        if (!id)
            return;
        // With a VPC labelled "main", the field vpc_id gives vpc_id = aws_vpc.main.id. In the
        // other branch quoted() matters even inside a comment: a line break in the id is written
        // as \n, so the rest of the id cannot become configuration.
        if (const AWSResource *target = m_resources.block(id, kind))
            line("  " + std::string(field) + " = " + std::string(resourceType(kind)) + "."
                + label(*target) + ".id");
        else
            line("  # " + std::string(field) + ": " + quoted(*id) + " names no "
                + std::string(resourceType(kind)) + " in this configuration");
    }

    // Each case writes one complete block. Optional arguments are written only when the record has
    // the property, while arguments with a fallback always get a line.
    void writeBlock(const AWSResource &resource)
    {
        switch (resource.serviceType) {
        case vpc:
            head(resource);
            line("  cidr_block = "
                + quoted(propertyOr(resource, ResourceProperties::cidrBlock, "10.0.0.0/16")));
            if (const std::string *tenancy
                = property(resource, ResourceProperties::instanceTenancy))
                line("  instance_tenancy = " + quoted(*tenancy));
            tagEnding(resource);
            break;
        case subnet:
            head(resource);
            line("  cidr_block = "
                + quoted(propertyOr(resource, ResourceProperties::cidrBlock, "")));
            if (const std::string *zone = property(resource, ResourceProperties::availabilityZone))
                line("  availability_zone = " + quoted(*zone));
            // The provider's default is false, so subnets that are not public need no line.
            if (ResourceProperties::isPublicSubnet(resource))
                line("  map_public_ip_on_launch = true");
            reference(resource.parentID, "vpc_id", vpc);
            tagEnding(resource);
            break;
        case internetGateway:
            head(resource);
            reference(resource.parentID, "vpc_id", vpc);
            tagEnding(resource);
            break;
        case natGateway:
            head(resource);
            // The subnet comes from a property here, not from parentID as it does for an instance.
            if (const std::string *subnetID = property(resource, ResourceProperties::subnetId))
                reference(*subnetID, "subnet_id", subnet);
            tagEnding(resource);
            break;
        case securityGroup:
            head(resource);
            line("  name        = " + quoted(resource.name));
            line("  description = "
                + quoted(
                    propertyOr(resource, ResourceProperties::description, "Managed by Terraform")));
            reference(resource.parentID, "vpc_id", vpc);
            tagEnding(resource);
            break;
        case ec2:
            head(resource);
            line("  ami           = "
                + quoted(
                    propertyOr(resource, ResourceProperties::imageId, "ami-0000000000000000")));
            line("  instance_type = "
                + quoted(propertyOr(resource, ResourceProperties::instanceType, "t2.micro")));
            // A parent counts only if it is an exported subnet. An instance whose parent is a VPC
            // gets the explanatory comment instead of a subnet_id.
            reference(resource.parentID, "subnet_id", subnet);
            tagEnding(resource);
            break;
        case rds:
            writeDatabase(resource);
            break;
        case lambda:
            writeFunction(resource);
            break;
        case s3:
            head(resource);
            line("  bucket = " + quoted(resource.name));
            line("}");
            break;
        case elb:
            writeLoadBalancer(resource);
            break;
        case apiGateway:
            head(resource);
            line("  name        = " + quoted(resource.name));
            if (const std::string *description
                = property(resource, ResourceProperties::description))
                line("  description = " + quoted(*description));
            line("}");
            line("");
            break;
        default:
            break;
        }
    }

    void writeDatabase(const AWSResource &database)
    {
        head(database);
        // The scan names a database by its instance identifier.
        line("  identifier     = " + quoted(database.name));
        line("  engine         = "
            + quoted(propertyOr(database, ResourceProperties::engine, "mysql")));
        line("  instance_class = "
            + quoted(propertyOr(database, ResourceProperties::instanceClass, "db.t3.micro")));
        // Written without quotes, so only plain digits are let through. No unit is passed: "20"
        // gives allocated_storage = 20, while "20 GB" or a missing value leaves the line out.
        if (const auto storage = ExportValue::wholeNumber(
                propertyOr(database, ResourceProperties::allocatedStorageGB, "")))
            line("  allocated_storage = " + *storage);
        if (const auto multiAZ
            = ExportValue::boolean(propertyOr(database, ResourceProperties::multiAZ, "")))
            line("  multi_az = " + *multiAZ);
        // The service makes the password and keeps it in Secrets Manager.
        line("  manage_master_user_password = true");
        // Lets Terraform destroy the database without taking a last snapshot. With false, it would
        // also require a final_snapshot_identifier.
        line("  skip_final_snapshot = true");
        tagEnding(database);
    }

    void writeFunction(const AWSResource &function)
    {
        head(function);
        line("  function_name = " + quoted(function.name));
        line("  runtime       = "
            + quoted(propertyOr(function, ResourceProperties::runtime, "python3.12")));
        line("  handler       = "
            + quoted(propertyOr(function, ResourceProperties::handler, "index.handler")));
        // The role and the file name are fixed texts, not read from the record; the user has to
        // replace them before applying.
        line("  role          = \"arn:aws:iam::role/CHANGE_NOW\"");
        line("  filename      = \"REPLACE_WITH_DEPLOYMENT_PACKAGE\"");
        // The unit must match exactly, including the space for memory: "3s" gives timeout = 3 and
        // "128 MB" gives memory_size = 128, but "128MB" leaves its line out.
        if (const auto timeout
            = ExportValue::wholeNumber(propertyOr(function, ResourceProperties::timeout, ""), "s"))
            line("  timeout = " + *timeout);
        if (const auto memory = ExportValue::wholeNumber(
                propertyOr(function, ResourceProperties::memorySize, ""), " MB"))
            line("  memory_size = " + *memory);
        line("}");
        line("");
    }

    void writeLoadBalancer(const AWSResource &balancer)
    {
        head(balancer);
        line("  name               = " + quoted(balancer.name));
        // Terraform accepts these types in lower case only, so "Network" is written as "network".
        line("  load_balancer_type = "
            + quoted(UnicodeText::lowercased(
                propertyOr(balancer, ResourceProperties::type, "application"))));
        // Known subnets are collected for one list, while unknown ones are written at once as
        // comments, so those comments stand above the subnets line. Subnets labelled a and b give
        // [aws_subnet.a.id, aws_subnet.b.id].
        std::vector<std::string> references;
        for (const std::string &subnetID :
            ExportValue::listEntries(property(balancer, ResourceProperties::subnetIds))) {
            if (const AWSResource *target = m_resources.block(subnetID, subnet))
                references.push_back("aws_subnet." + label(*target) + ".id");
            else
                line("  # subnets: " + quoted(subnetID)
                    + " names no aws_subnet in this configuration");
        }
        // When no subnet is known, the argument is left out instead of being written as an empty
        // list.
        if (!references.empty()) {
            std::string list;
            for (const std::string &reference : references)
                list += (list.empty() ? "" : ", ") + reference;
            line("  subnets            = [" + list + "]");
        }
        // aws_lb has no argument for its VPC, which follows from its subnets, so the VPC is
        // recorded as a comment only. A label cannot contain a line break after sanitize(); the
        // raw id can, so it is quoted.
        if (balancer.parentID) {
            if (const AWSResource *parent = m_resources.block(balancer.parentID, vpc))
                line("  # VPC: " + label(*parent));
            else
                line("  # VPC: " + quoted(*balancer.parentID)
                    + " names no aws_vpc in this configuration");
        }
        tagEnding(balancer);
    }

    const TerraformExporter &m_exporter;
    ExportedResources m_resources;
    std::unordered_map<const AWSResource *, std::string> m_labels;
    std::string m_text;
};

// A region set on the exporter wins, then the first record with an availability zone, then the
// fixed default. Records of all kinds are searched, including those that are not exported, and
// later zones are ignored even if they differ.
std::string TerraformExporter::detectRegion() const
{
    if (region && !region->empty())
        return *region;
    for (const auto &[key, resource] : graph.resources) {
        const auto zone = resource.properties.find(ResourceProperties::availabilityZone);
        if (zone != resource.properties.end()) {
            // A zone is its region's code and one letter (us-east-1a).
            const std::size_t length = UnicodeText::graphemeCount(zone->second);
            // us-east-1a has 10 characters, so the first 9 give us-east-1. The length is unsigned,
            // and the test for 0 keeps the subtraction from wrapping round.
            return UnicodeText::graphemePrefix(zone->second, length == 0 ? 0 : length - 1);
        }
    }
    return "us-east-1";
}

// A new Writer for each call means that no labels or text carry over from an earlier export.
std::string TerraformExporter::exportText() const
{
    return Writer(*this).write();
}
