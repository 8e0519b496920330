#include "Platform/UnicodeText.h"

#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string repeated(const std::string &piece, std::size_t times)
{
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

std::string composedByQt(const std::string &text)
{
    return QString::fromStdString(text).normalized(QString::NormalizationForm_C).toStdString();
}

// Long texts are composed piece by piece; wherever the pieces are cut, the result is the
// composition of the whole.
TEST(UnicodeText, LongTextsComposeAsAWhole)
{
    const struct
    {
        const char *name;
        std::string piece;
    } cases[] = {
        {"decomposed Latin", "cafe\u0301-"},
        {"decomposed Greek without any ASCII", "\u03b1\u0301\u03b5\u0301"},
        {"marks to reorder", "a\u0301\u0316b\u0308\u0323"},
        {"Hangul jamo", "\u1100\u1161\u11a8\u1102\u1161"},
        {"Hangul syllable and a trailing jamo", "\uac00\u11a8"},
        {"a starter that decomposes into marks", "a\u0f73\u0f71"},
        {"letters outside the first plane", "\U0001d400\u0301\U0001F600"},
        {"already composed", "\u00e9\u00fc\u00f1"},
        {"Arabic and presentation forms", "\u0633\u0644\u0627\u0645\ufeb3"},
    };
    for (const auto &c : cases) {
        // Lengths around the pieces' size, so that cuts fall on every place of the piece.
        for (const std::size_t times : {1u, 97u, 131u, 613u}) {
            const std::string text = "x" + repeated(c.piece, times);
            EXPECT_EQ(UnicodeText::composed(text), composedByQt(text)) << c.name << " " << times;
        }
    }
}

TEST(UnicodeText, AMegabyteOfDecomposedLettersComposes)
{
    // Composed in one go, this takes Qt a minute and more.
    const std::size_t letters = 700'000;
    EXPECT_EQ(UnicodeText::composed(repeated("e\u0301", letters)), repeated("\u00e9", letters));
    EXPECT_EQ(
        UnicodeText::composed(repeated("\u03b1\u0301", letters)), repeated("\u03ac", letters));
}

} // namespace
