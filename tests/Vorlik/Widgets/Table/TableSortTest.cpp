/*
 * Checks the order in which a table puts its rows when it sorts by one column: as texts, as
 * numbers, or by a caller's comparator. Each sorting test builds a one-column table from a list of
 * strings, sorts it in place and reads the column back from top to bottom. The result is compared
 * with a literal list or with what the system's sort tool makes of the same strings. In
 * SortByColumn's arguments here, the second picks texts (0) or numbers (1) and the third ascending
 * (1) or descending (0). A last test draws text and measures where it lands for the three
 * justifications.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <random>
#include <string>
#include <vector>

#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/TextWidgetFixture.h"
#include "Vorlik/Text/vCFont.h"
#include "Vorlik/Widgets/Table/CTableWidget.h"

namespace {

// An unsized table draws nothing, so sorting needs no font.
class SortTable {
public:
    explicit SortTable(const std::vector<std::string>& texts)
    {
        for (size_t i = 0; i < texts.size(); ++i) {
            // EXPECT, because a failed ASSERT returns from the function, which GoogleTest does not
            // allow in a constructor.
            EXPECT_EQ(table.AddRow(0), eSuccess);
            // Skipping the call leaves the cell without a text, which is not the same as an empty
            // one; Texts() gives the marker back for it.
            if (texts[i] != "<null>") {
                EXPECT_EQ(table.SetCellText(i32(i), 0, vCString(texts[i].c_str()), 0), eSuccess);
            }
            // The row data follows the row through the sort.
            EXPECT_EQ(table.SetRowData(i32(i), uintptr_t(0x100000000ull + i)), eSuccess);
        }
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (i32 r = 0; r < table.GetRowCount(); ++r) {
            const u16* text = table.GetCellText(r, 0);
            // The temporary vCString lasts until the end of this statement, so its characters are
            // copied before it goes.
            out.push_back(text ? vCString(text).GetCString() : "<null>");
        }
        return out;
    }
    CTableWidget table;
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // On a last line without a newline, end is npos and substr cuts the huge length down to
        // what is left. "a\nb" and "a\nb\n" both give two lines.
        out.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

// What GNU sort makes of the lines, with its options.
std::vector<std::string> GnuSort(const std::vector<std::string>& lines, const std::string& options)
{
    // The lines are an argument to %s, not the format, so a percent sign in them stays as it is.
    // LC_ALL=C gives sort byte order and a decimal point whatever the user's locale.
    return Lines(RunCommand("printf %s " + Quote(Joined(lines)) + " | LC_ALL=C sort " + options));
}

TEST(TableSort, TextsIgnoreCaseAndPutEmptyCellsLast)
{
    SortTable t({ "cherry", "<null>", "Banana", "apple", "abc", "ab" });
    ASSERT_EQ(t.table.SortByColumn(0, 0, 1, 0), eSuccess);
    // "Banana" went in as row 2 and comes out as row 3, so row 3 must carry 0x100000002.
    EXPECT_EQ(t.Texts(), (std::vector<std::string> { "ab", "abc", "apple", "Banana", "cherry", "<null>" }));
    // The row data moved with its row.
    EXPECT_EQ(t.table.GetRowData(3), uintptr_t(0x100000002ull));
    ASSERT_EQ(t.table.SortByColumn(0, 0, 0, 0), eSuccess);
    EXPECT_EQ(t.Texts(), (std::vector<std::string> { "<null>", "cherry", "Banana", "apple", "abc", "ab" }));
    EXPECT_EQ(t.table.SortByColumn(3, 0, 1, 0), eBadParameter);
}

TEST(TableSort, NumbersReadAsTheCLibraryReadsThem)
{
    SortTable t({ "10", "9", "100", "none" });
    ASSERT_EQ(t.table.SortByColumn(0, 1, 1, 0), eSuccess);
    // "none" has no digits and counts as 0, ahead of 9. As texts, "10" and "100" would both come
    // before "9".
    EXPECT_EQ(t.Texts(), (std::vector<std::string> { "none", "9", "10", "100" }));
    ASSERT_EQ(t.table.SortByColumn(0, 1, 0, 0), eSuccess);
    EXPECT_EQ(t.Texts(), (std::vector<std::string> { "100", "10", "9", "none" }));
}

// A decimal comma in the process locale (as GTK sets it from the user's
// environment) must not make "1.5" read as 1.
TEST(TableSort, NumbersKeepTheDecimalPointUnderACommaLocale)
{
    const char* previous = setlocale(LC_ALL, nullptr);
    // Copied, because the next setlocale call may overwrite the string that previous points to.
    std::string saved = previous ? previous : "C";
    if (!setlocale(LC_ALL, "de_DE.UTF-8") && !setlocale(LC_ALL, "de_DE.utf8"))
        GTEST_SKIP() << "no German locale installed (locales: de_DE.UTF-8)";
    ASSERT_EQ(std::string(localeconv()->decimal_point), ",");
    SortTable t({ "1.5", "1.25", "-0.5e1", "1.3", "0x1p1" });
    eResult result = t.table.SortByColumn(0, 1, 1, 0);
    // Restored before the result is checked: a failed ASSERT leaves the test at once and would
    // leave later tests in the German locale.
    setlocale(LC_ALL, saved.c_str());
    ASSERT_EQ(result, eSuccess);
    EXPECT_EQ(t.Texts(), (std::vector<std::string> { "-0.5e1", "1.25", "1.3", "1.5", "0x1p1" }));
}

// Random ASCII words (letters and digits, distinct once case is folded)
// against `sort -f`, and random decimal numbers against `sort -g`.
TEST(TableSort, AgreesWithGnuSort)
{
    SKIP_IF_MISSING(HaveTool("sort") ? "" : "coreutils");
    std::mt19937 random(2718);
    // Only letters and digits: a character such as '_' lies between 'Z' and 'a', so its place
    // would depend on whether case is folded up or down.
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::vector<std::string> words;
    std::vector<std::string> folded;
    while (words.size() < 300) {
        std::string w;
        const size_t length = 1 + random() % 7;
        for (size_t i = 0; i < length; ++i)
            w += letters[random() % letters.size()];
        std::string f = w;
        for (char& c : f)
            c = char(tolower(c));
        // Words equal but for case, such as "Ab" and "aB", would tie, and the two sorts may break
        // ties differently.
        if (std::find(folded.begin(), folded.end(), f) != folded.end())
            continue;
        folded.push_back(f);
        words.push_back(w);
    }
    SortTable texts(words);
    ASSERT_EQ(texts.table.SortByColumn(0, 0, 1, 0), eSuccess);
    EXPECT_EQ(texts.Texts(), GnuSort(words, "-f"));

    std::vector<std::string> numbers;
    std::vector<double> seen;
    while (numbers.size() < 300) {
        // The cast to i64 comes before the subtraction, which would otherwise wrap in unsigned
        // arithmetic instead of going negative.
        const double v = double(i64(random() % 2000001) - 1000000) / double(1 + random() % 1000);
        if (std::find(seen.begin(), seen.end(), v) != seen.end())
            continue;
        seen.push_back(v);
        char text[64];
        // Mixes plain and exponent forms: 1234.5678 becomes "1234.57" or "1.2346e+03".
        snprintf(text, sizeof(text), random() % 2 ? "%.6g" : "%.4e", v);
        numbers.push_back(text);
    }
    // Two texts may still print the same value; leave such pairs out.
    std::vector<std::string> unique;
    std::vector<double> values;
    for (const std::string& n : numbers) {
        // Compares the value read back from the text, so "100" and "1.0000e+02" count as one.
        const double v = strtod(n.c_str(), nullptr);
        if (std::find(values.begin(), values.end(), v) == values.end()) {
            values.push_back(v);
            unique.push_back(n);
        }
    }
    SortTable sorted(unique);
    ASSERT_EQ(sorted.table.SortByColumn(0, 1, 1, 0), eSuccess);
    EXPECT_EQ(sorted.Texts(), GnuSort(unique, "-g"));
}

// A caller's comparator sees the whole row records.
TEST(TableSort, ByACallersComparator)
{
    SortTable t({ "a", "b", "c", "d" });
    auto byDataDescending = [](const CTableWidget::CTableRow* a, const CTableWidget::CTableRow* b, void* context) {
        EXPECT_EQ(context, reinterpret_cast<void*>(0x1234));
        // Compared rather than subtracted, as a difference of two uintptr_t values is unsigned and
        // may not fit an int.
        return a->rowData < b->rowData ? 1 : (a->rowData > b->rowData ? -1 : 0);
    };
    ASSERT_EQ(t.table.SortByColumnWith(0, byDataDescending, reinterpret_cast<void*>(0x1234), 1, 0), eSuccess);
    EXPECT_EQ(t.Texts(), (std::vector<std::string> { "d", "c", "b", "a" }));
}

// Text cells, drawn with the DejaVu face under the table's family name.
struct TableText : TextWidgetFixture {
    void SetUp() override
    {
        TextWidgetFixture::SetUp();
        // A skip inside the base SetUp returns only from that function, so it has to be tested for
        // here.
        if (IsSkipped())
            return;
        ASSERT_EQ(vCFont::CreateFromFile(vCString(kDejaVuFile), vCString("Helvetica"), 1), eSuccess);
    }
    // The leftmost and rightmost columns with any coverage in a row band.
    static std::pair<i32, i32> InkColumns(const CImage& image, i32 top, i32 bottom)
    {
        // A band without ink keeps these start values and returns { width, -1 }, so a last column
        // of 0 or more means something was drawn.
        i32 first = image.width;
        i32 last = -1;
        for (i32 y = top; y < bottom; ++y) {
            for (i32 x = 0; x < image.width; ++x) {
                if (PixelAlpha(image.PixelRow(y)[x]) > 0x40) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            }
        }
        return { first, last };
    }
};

TEST_F(TableText, JustifiedTextKeepsTheMargin)
{
    CTableWidget table;
    ASSERT_EQ(table.SetSize(200, 48, 0), eSuccess);
    // A shadow would count as ink and shift the measured edges.
    ASSERT_EQ(table.SetTextShadow(0), eSuccess);
    for (i32 r = 0; r < 3; ++r)
        ASSERT_EQ(table.AddRow(0), eSuccess);
    const i32 justifications[] = { 0, 1, 2 };
    for (i32 j : justifications) {
        ASSERT_EQ(table.SetColumnJustification(0, j, 0), eSuccess);
        ASSERT_EQ(table.SetCellText(0, 0, vCString("MMMM"), 0), eSuccess);
        std::pair<i32, i32> ink = InkColumns(table.GetCellsImage(), 0, 16);
        ASSERT_GE(ink.second, ink.first);
        const i32 width = ink.second - ink.first + 1;
        if (j == 0) {
            EXPECT_GE(ink.first, 8);
            EXPECT_LE(ink.first, 10);
        } else if (j == 1) {
            // The one column spans the widget: its text ends 8 before 200.
            EXPECT_LE(ink.second, 191);
            EXPECT_GE(ink.second, 189);
        } else {
            // The middle of the ink should be near 4 + 192 / 2 = 100, the centre of the widget.
            EXPECT_NEAR(ink.first + width / 2.0, 4 + (200 - 8) / 2.0, 2.0);
        }
    }
    // A light text colour draws too; the selected row draws with the other
    // renderer.
    ASSERT_EQ(table.SetRowColour(1, 0xFFF0F0F0, 0), eSuccess);
    ASSERT_EQ(table.SetCellText(1, 0, vCString("lit"), 0), eSuccess);
    ASSERT_EQ(table.SelectRow(2, 0), eSuccess);
    ASSERT_EQ(table.SetCellText(2, 0, vCString("sel"), 0), eSuccess);
    EXPECT_GE(InkColumns(table.GetCellsImage(), 16, 32).second, 0);
    EXPECT_GE(InkColumns(table.GetCellsImage(), 32, 48).second, 0);
}

}
