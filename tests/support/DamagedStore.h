#pragma once

#include "Platform/ProjectStore.h"

#include "support/SampleRecords.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace nimbrel::test {

// A store whose one project holds a graph spread over many pages, with one of those pages'
// link to the next pointing nowhere: only a read of the graph, or of every page, notices.
inline void makeStoreWithDamagedGraphPages(const std::string &path)
{
    {
        ProjectStore store(path);
        const auto project = Project::create("Damaged graph", "us-east-1", "id");
        store.insert(project);
        project->setInfrastructureJSON(std::string(200 * 1024, 'g'));
        project->saveAssessment(sampleAssessment());
    }
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::string bytes = file.readAll().toStdString();
    file.close();
    constexpr std::size_t pageSize = 4096;
    ASSERT_GT(bytes.size(), 40 * pageSize);
    // A page in the middle of the graph's run of pages; its first four bytes link onwards.
    const std::size_t page = bytes.size() / pageSize / 2;
    for (std::size_t i = 0; i < 4; ++i)
        bytes[page * pageSize + i] = '\xff';
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace nimbrel::test
