/*
 * Checks that code spans lose their backquotes and take the code font while markup inside them
 * stays literal text, then that replacing the text keeps the alignment and refits the height. The
 * steps share one object, so their order matters.
 */
#include "DesignSystem/DSPlainText.h"

#include "DesignSystem/DSFont.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <gtest/gtest.h>

namespace {

TEST(DSPlainText, CodeSpansDropTheirBackquotesAndEverythingStaysText)
{
    DSPlainText text(QString(), DSFont::inter(12, FontWeight::regular), Qt::white, 300);
    const QFont code = DSFont::mono(12, FontWeight::regular);
    text.setTextWithCodeSpans(
        QStringLiteral("Run `aws sso login --profile <b>dev</b>` in a terminal."), code);
    EXPECT_EQ(
        text.plainText(), QStringLiteral("Run aws sso login --profile <b>dev</b> in a terminal."));

    QStringList codeFragments;
    // A fragment is a run of characters with one format, so an evenly formatted span arrives as a
    // single piece. Only the first block is walked.
    for (auto it = text.document()->begin().begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().font().family() == code.family())
            codeFragments << it.fragment().text();
    }
    EXPECT_EQ(codeFragments, QStringList {QStringLiteral("aws sso login --profile <b>dev</b>")});

    // A new text keeps the alignment and grows or shrinks the height to fit.
    text.setTextAlignment(Qt::AlignHCenter);
    const int oneLine = text.height();
    text.setText(QString(200, QLatin1Char('x')));
    EXPECT_GT(text.height(), oneLine);
    EXPECT_EQ(text.document()->begin().blockFormat().alignment(), Qt::AlignHCenter);
}

} // namespace
