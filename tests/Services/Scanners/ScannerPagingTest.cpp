#include "Services/Scanners/ScannerPagingTest.h"

#include <QUrlQuery>

namespace nimbrel::test {

std::string ScannerPagingTest::parameter(std::size_t index, const std::string &name) const
{
    const auto recorded = request(index);
    // Query protocols send their parameters as a form body, REST ones in the query string.
    const std::string encoded = recorded.method == "POST" ? recorded.body : recorded.query;
    const QUrlQuery query(QString::fromStdString(encoded));
    return query.queryItemValue(QString::fromStdString(name), QUrl::FullyDecoded).toStdString();
}

} // namespace nimbrel::test
