#include "Views/Sidebar/SidebarModel.h"

#include <gtest/gtest.h>

namespace {

using Group = InfrastructureViewModel::ServiceGroup;
using Kind = AWSServiceType;
using SidebarModel::Row;
using SidebarModel::Section;

TEST(SidebarModel, SectionsFollowCategoryOrderAndRowsTheGroupOrder)
{
    // The order the open-project model gives: declaration order of the kinds, where EC2 stands
    // among the networking kinds and API Gateway before S3.
    const std::vector<Group> groups {{Kind::vpc, 2}, {Kind::ec2, 3}, {Kind::securityGroup, 5},
        {Kind::s3, 1234}, {Kind::apiGateway, 1}, {Kind::iamRole, 4}, {Kind::cloudWatchAlarm, 6}};
    EXPECT_EQ(SidebarModel::sections(groups, std::nullopt),
        (std::vector<Section> {
            {ServiceCategory::networking, {{Kind::vpc, 2, false}, {Kind::securityGroup, 5, false}}},
            {ServiceCategory::compute, {{Kind::ec2, 3, false}, {Kind::apiGateway, 1, false}}},
            {ServiceCategory::storageAndDatabase, {{Kind::s3, 1234, false}}},
            {ServiceCategory::security, {{Kind::iamRole, 4, false}}},
            {ServiceCategory::management, {{Kind::cloudWatchAlarm, 6, false}}},
        }));

    // Only the highlighted kind's row is marked; a highlight the graph lacks marks none.
    const auto highlighted = SidebarModel::sections(groups, Kind::ec2);
    EXPECT_EQ(highlighted[1].rows[0], (Row {Kind::ec2, 3, true}));
    int marked = 0;
    for (const auto &section : highlighted)
        for (const auto &row : section.rows)
            marked += row.selected ? 1 : 0;
    EXPECT_EQ(marked, 1);
    for (const auto &section : SidebarModel::sections(groups, Kind::eks))
        for (const auto &row : section.rows)
            EXPECT_FALSE(row.selected);

    EXPECT_EQ(SidebarModel::sections({{Kind::s3, 2}}, std::nullopt),
        (std::vector<Section> {{ServiceCategory::storageAndDatabase, {{Kind::s3, 2, false}}}}));
    EXPECT_TRUE(SidebarModel::sections({}, Kind::s3).empty());
}

TEST(SidebarModel, AClickTogglesTheHighlight)
{
    EXPECT_EQ(SidebarModel::toggled(std::nullopt, Kind::s3), Kind::s3);
    EXPECT_EQ(SidebarModel::toggled(Kind::s3, Kind::s3), std::nullopt);
    EXPECT_EQ(SidebarModel::toggled(Kind::s3, Kind::sqs), Kind::sqs);
}

TEST(SidebarModel, Texts)
{
    EXPECT_EQ(SidebarModel::sectionHeader(ServiceCategory::storageAndDatabase),
        QStringLiteral("STORAGE & DATABASE"));
    EXPECT_EQ(SidebarModel::filterBannerText(Kind::securityGroup),
        QStringLiteral("Filtered: Security Group"));
    EXPECT_EQ(SidebarModel::countText(1234), QStringLiteral("1234"));
    EXPECT_EQ(SidebarModel::countText(1234567), QStringLiteral("1234567"));
}

TEST(SidebarModel, TheUpdateButtonShowsFromAFoundUpdateUntilItsInstallation)
{
    using State = UpdateController::State;
    const UpdateManifest release {"2.4.0-beta", "", "https://example.test/u.zip", "", 0, {}};
    const QString title = QStringLiteral("Update available \u00b7 2.4.0-beta");
    const struct
    {
        State state;
        std::optional<QString> title;
    } cases[] = {
        {State::idle(), std::nullopt},
        {State::checking(), std::nullopt},
        {State::upToDate(), std::nullopt},
        {State::available(release), title},
        {State::downloading(release), title},
        {State::installing(release), title},
        {State::failed("The update could not be verified."), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state.kind()));
        EXPECT_EQ(SidebarModel::updateButtonTitle(c.state), c.title);
    }
}

} // namespace
