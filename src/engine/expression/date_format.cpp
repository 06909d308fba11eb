#include "engine/expression/date_format.h"

#include "services/base/error.h"

#include <QDateTime>
#include <cmath>

namespace jrx::report {
namespace {

// Sunday first, as QDate::dayOfWeek() % 7 counts.
const char16_t* const kDayNames[] = {u"อาทิตย์", u"จันทร์", u"อังคาร", u"พุธ", u"พฤหัสบดี", u"ศุกร์", u"เสาร์"};
const char16_t* const kShortDayNames[] = {u"อา.", u"จ.", u"อ.", u"พ.", u"พฤ.", u"ศ.", u"ส."};
const char16_t* const kMonthNames[] = {u"มกราคม",  u"กุมภาพันธ์", u"มีนาคม",  u"เมษายน", u"พฤษภาคม",  u"มิถุนายน",
                                       u"กรกฎาคม", u"สิงหาคม",  u"กันยายน", u"ตุลาคม",  u"พฤศจิกายน", u"ธันวาคม"};
const char16_t* const kShortMonthNames[] = {u"ม.ค.", u"ก.พ.", u"มี.ค.", u"เม.ย.", u"พ.ค.", u"มิ.ย.",
                                            u"ก.ค.", u"ส.ค.", u"ก.ย.", u"ต.ค.",  u"พ.ย.", u"ธ.ค."};

// The Buddhist era counts from 543 years before the common era.
constexpr int kBuddhistEraOffset = 543;

QString padded(int n, int width)
{
    return QString::number(n).rightJustified(width, u'0');
}

QString year(int y, int run)
{
    return run >= 3 ? padded(y, 4) : padded(y % 100, 2);
}

} // namespace

bool isShowableDate(TDateTime value)
{
    // 1 January 1 and 31 December 9999 in days from 30 December 1899.
    return std::isfinite(value.value()) && value.value() >= -693593.0 && value.value() < 2958466.0;
}

QString formatDateTime(const QString& pattern, TDateTime value)
{
    if (!isShowableDate(value))
        throw Error(QStringLiteral("%1 is not a date that can be shown").arg(value.value()));
    const QDateTime dt = value.toDateTime();
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString out;
    for (int i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        if (c == u'\'' || c == u'"') {
            const int end = pattern.indexOf(c, i + 1);
            out += pattern.mid(i + 1, (end < 0 ? pattern.size() : end) - i - 1);
            i = end < 0 ? pattern.size() : end + 1;
            continue;
        }
        const char16_t letter = c.toLower().unicode();
        if (!(letter >= u'a' && letter <= u'z')) {
            out += c;
            ++i;
            continue;
        }
        int run = 1;
        while (i + run < pattern.size() && pattern[i + run].toLower() == c.toLower())
            ++run;
        const int longest = QStringView(u"dmyb").contains(QChar(letter)) ? 4 : 2;
        if (!QStringView(u"dmybhns").contains(QChar(letter)) || run > longest)
            throw Error(QStringLiteral("the date pattern \"%1\" knows no \"%2\" (it knows d dd ddd dddd, m mm mmm "
                                       "mmmm, yy yyyy, bb bbbb, h hh, n nn and s ss)")
                            .arg(pattern, pattern.mid(i, run)));
        switch (letter) {
        case u'd':
            out += run == 4 ? QString::fromUtf16(kDayNames[d.dayOfWeek() % 7])
                : run == 3  ? QString::fromUtf16(kShortDayNames[d.dayOfWeek() % 7])
                            : padded(d.day(), run);
            break;
        case u'm':
            out += run == 4 ? QString::fromUtf16(kMonthNames[d.month() - 1])
                : run == 3  ? QString::fromUtf16(kShortMonthNames[d.month() - 1])
                            : padded(d.month(), run);
            break;
        case u'y':
            out += year(d.year(), run);
            break;
        case u'b':
            out += year(d.year() + kBuddhistEraOffset, run);
            break;
        case u'h':
            out += padded(t.hour(), run);
            break;
        case u'n':
            out += padded(t.minute(), run);
            break;
        case u's':
            out += padded(t.second(), run);
            break;
        }
        i += run;
    }
    return out;
}

} // namespace jrx::report
