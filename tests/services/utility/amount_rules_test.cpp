// A template prints a total three ways: by a picture, rounded, and in words.
// The three must agree to the satang for every amount, as one rounding rule
// serves them all; here they are printed by a real preparation with the
// library's own report functions.
#include "engine/layout/prepare.h"
#include "engine/template/template.h"
#include "services/base/error.h"
#include "ui/printing/library_report_context.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace jrx;

namespace {

// What one text object showing [expression] prints; nothing when preparing
// the report fails.
std::optional<std::string> printed(const QString& expression)
{
    const QString xml = QStringLiteral(R"(<report version="1"><reportTitle height="20">
  <text x="0" y="0" width="180" height="6" wrap="false">[%1]</text></reportTitle></report>)")
                            .arg(expression.toHtmlEscaped());
    printing::LibraryReportContext library(QStringLiteral("SO1"));
    try {
        const report::Document doc =
            report::prepare(report::Template::fromXml(xml.toUtf8(), QStringLiteral("t.xml")), library.context());
        for (const report::PageItem& item : doc.pages.at(0).items)
            if (const auto* text = std::get_if<report::TextItem>(&item))
                return text->text.toStdString();
        return std::string();
    } catch (const Error&) {
        return std::nullopt;
    }
}

std::optional<std::string> expected(const char* text)
{
    return text ? std::optional<std::string>(text) : std::nullopt;
}

} // namespace

TEST(AmountRules, PictureRoundAndWordsGiveTheSameSatang)
{
    const struct {
        const char* amount; // as the template writes it
        const char* picture; // FormatFloat('0.00', amount)
        const char* rounded; // Round(amount, 2)
        const char* words; // Tell_Real_Thai(amount, 2); nullptr: an error
    } cases[] = {
        {"2.675", "2.67", "2.67", "สองบาทหกสิบเจ็ดสตางค์"}, // the double nearest 2.675 lies below it
        {"1.005", "1.00", "1", "หนึ่งบาทถ้วน"},
        {"0.125", "0.13", "0.13", "บาทสิบสามสตางค์"},
        {"1234.565", "1234.57", "1234.57", "หนึ่งพันสองร้อยสามสิบสี่บาทห้าสิบเจ็ดสตางค์"},
        {"-2.675", "-2.67", "-2.67", "บาทหกสิบเจ็ดสตางค์"}, // no baht words below zero
        {"0.5", "0.50", "0.5", "บาทห้าสิบสตางค์"},
        {"1e20", "100000000000000000000.00", "1E20", nullptr}, // beyond what is spelled
        {"StrToFloat('NaN')", nullptr, nullptr, nullptr}, // no figure at all
    };
    for (const auto& c : cases) {
        const QString amount = QString::fromUtf8(c.amount);
        EXPECT_EQ(printed(QStringLiteral("FormatFloat('0.00', %1)").arg(amount)), expected(c.picture)) << c.amount;
        EXPECT_EQ(printed(QStringLiteral("Round(%1, 2)").arg(amount)), expected(c.rounded)) << c.amount;
        EXPECT_EQ(printed(QStringLiteral("Tell_Real_Thai(%1, 2)").arg(amount)), expected(c.words)) << c.amount;
    }
}

TEST(AmountRules, RoundToWholeBahtRoundsHalvesUpInMagnitude)
{
    const struct {
        const char* expression;
        const char* printed;
    } cases[] = {
        {"Round(0.5)", "1"},
        {"Round(-2.5)", "-3"},
        {"Round(2.4999)", "2"},
        {"Round(1e20)", "1E20"}, // too large for a whole number: still the amount, never 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(printed(QString::fromUtf8(c.expression)), expected(c.printed)) << c.expression;
}
