/*
 * Turns a resource and its graph into the rows that the inspector shows. make() copies what it
 * needs into plain values, looking up the parent, associated resources and children when there is
 * a graph; sectionTitles() then names the sections that ended up with rows. Keys are sorted first
 * and made into titles afterwards.
 */
#include "Views/Map/ResourceDetailContent.h"

#include "DesignSystem/ToQString.h"
#include "Platform/UnicodeText.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

ResourceDetailContent::RelatedResource related(const AWSResource &resource, std::string detail)
{
    return {resource.serviceType, resource.name, std::move(detail)};
}

std::string kindLabel(const AWSResource &resource)
{
    return std::string(rawValue(resource.serviceType));
}

// Changed by lower-casing but not by upper-casing: a capital letter, whatever the script.
bool isUppercase(const QString &character)
{
    // Digits and punctuation equal their own lower case and fail the first test, so they get no
    // space before them.
    return character.toLower() != character && character.toUpper() == character;
}

} // namespace

ResourceDetailContent ResourceDetailContent::make(
    const AWSResource &resource, const InfrastructureGraph *graph)
{
    ResourceDetailContent content;
    content.serviceType = resource.serviceType;
    content.id = resource.id;
    content.name = resource.name;

    for (const auto &[key, value] : resource.properties)
        content.properties.push_back({key, value});
    std::stable_sort(content.properties.begin(), content.properties.end(),
        [](const Property &a, const Property &b) {
            return UnicodeText::scalarLess(a.title, b.title);
        });
    // Must follow the sort, which goes by the raw key: Zone comes before arn, since capitals
    // precede small letters, but as titles Arn would come before Zone.
    for (Property &property : content.properties)
        property.title = formatKey(property.title);

    if (graph == nullptr) {
        for (const std::string &id : resource.associatedIDs)
            content.associations.push_back({id, std::nullopt});
        return content;
    }
    // A parent id that the graph does not hold leaves the parent empty, and the section is
    // dropped.
    if (resource.parentID) {
        if (const AWSResource *parent = graph->resources.find(*resource.parentID))
            content.parent = related(*parent, parent->id);
    }
    for (const std::string &id : resource.associatedIDs) {
        // An unknown id still gets its row, with no resource attached.
        const AWSResource *target = graph->resources.find(id);
        content.associations.push_back(
            {id, target ? std::optional(related(*target, kindLabel(*target))) : std::nullopt});
    }
    // Keeps the order in which children() returns them; nothing is sorted here.
    for (const AWSResource &child : graph->children(resource.id))
        content.contains.push_back(related(child, kindLabel(child)));
    return content;
}

std::vector<std::string> ResourceDetailContent::sectionTitles() const
{
    // ResourceDetailView takes these titles one by one under the same conditions in the same
    // order, so a change here needs the same change there.
    std::vector<std::string> titles {"Resource"};
    if (!properties.empty())
        titles.emplace_back("Properties");
    if (parent)
        titles.emplace_back("Parent");
    if (!associations.empty())
        titles.emplace_back("Associations");
    if (!contains.empty())
        titles.push_back("Contains (" + std::to_string(contains.size()) + ")");
    return titles;
}

std::string ResourceDetailContent::formatKey(std::string_view key)
{
    const QString text = toQString(key);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    QString title;
    title.reserve(text.size() + 8);
    qsizetype start = 0;
    // toNextBoundary() gives -1 at the end, which stops the loop; an empty key therefore gives an
    // empty title.
    for (qsizetype end = characters.toNextBoundary(); end > 0;
         start = end, end = characters.toNextBoundary()) {
        const QString character = text.mid(start, end - start);
        if (start == 0) {
            // The first character gets no space even when it is a capital: vpcID becomes Vpc I D.
            title += character.toUpper();
            continue;
        }
        if (isUppercase(character))
            title += u' ';
        title += character;
    }
    return title.toStdString();
}
