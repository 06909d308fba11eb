#include "engine/pdf/pdf_file.h"

#include "services/base/error.h"
#include "services/base/number_text.h"

#include <QIODevice>
#include <algorithm>
#include <cmath>
#include <zlib.h>

namespace jrx::report {
namespace {

// Ten million points are 3.5 km: no page or font size comes near it, and
// thousandths of it still fit a 64-bit integer many times over.
constexpr double kLargestNumber = 1e7;

// zlib's level 4 compresses a report's pages within 3 % of its default (6)
// in half the time.
constexpr int kCompression = 4;

QByteArray compressed(const QByteArray& data)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray packed(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
                  uLong(data.size()), kCompression) != Z_OK)
        throw Error(QStringLiteral("a PDF stream of %1 bytes cannot be compressed").arg(data.size()));
    packed.truncate(qsizetype(size));
    return packed;
}

// Two digits of a number below a hundred, at `to`; returns where they end.
char* writePair(char* to, unsigned n)
{
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324"
        "25262728293031323334353637383940414243444546474849"
        "50515253545556575859606162636465666768697071727374"
        "75767778798081828384858687888990919293949596979899";
    std::memcpy(to, kPairs + 2 * n, 2);
    return to + 2;
}

constexpr char kCapitalHex[] = "0123456789ABCDEF";

// One UTF-16 code unit in four hex digits taken from `digits`.
char* writeUnitHex(char* to, char16_t unit, const char* digits)
{
    for (const int shift : {12, 8, 4, 0})
        *to++ = digits[(unit >> shift) & 0xf];
    return to;
}

// Out of the way of the numbers that are fine.
[[noreturn]] void refuseNumber(double value)
{
    throw Error(QStringLiteral("a page holds a position or size that is no finite number of points: %1")
                    .arg(formatGeneral(value)));
}

} // namespace

PdfFile::PdfFile(QIODevice& out) : m_out(out), m_compressors(std::min<size_t>(workerThreadBudget(), 8))
{
    // The second line's bytes above 127 tell transfer programs the file is binary.
    put("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
}

int PdfFile::reserve()
{
    m_offsets.push_back(-1);
    return int(m_offsets.size());
}

void PdfFile::put(const QByteArray& bytes)
{
    m_pending += bytes;
    m_offset += bytes.size();
    if (m_pending.size() >= 256 * 1024)
        drain();
}

void PdfFile::drain()
{
    // A write may take only part; writing the rest again either goes on or
    // fails with the system's reason, which the device then reports.
    qsizetype done = 0;
    while (m_ok && done < m_pending.size()) {
        const qint64 n = m_out.write(m_pending.constData() + done, m_pending.size() - done);
        if (n <= 0)
            m_ok = false;
        else
            done += qsizetype(n);
    }
    m_pending.clear();
}

void PdfFile::write(int number, const QByteArray& value)
{
    m_queue.push_back({number, value, {}});
    settle(m_compressors);
}

void PdfFile::writeStream(int number, const QByteArray& data, const QByteArray& extra)
{
    m_queue.push_back({number, extra, m_compressing.run([data] { return compressed(data); })});
    settle(m_compressors);
}

void PdfFile::settle(size_t waiting)
{
    while (m_queue.size() > waiting) {
        Queued& next = m_queue.front();
        m_offsets.at(size_t(next.number - 1)) = m_offset;
        if (next.packed.valid()) {
            const QByteArray packed = next.packed.get();
            put(QByteArray::number(next.number) + " 0 obj\n<< /Length " + QByteArray::number(packed.size()) +
                " /Filter /FlateDecode" + (next.value.isEmpty() ? QByteArray() : ' ' + next.value) + " >>\nstream\n");
            put(packed);
            put("\nendstream\nendobj\n");
        } else {
            put(QByteArray::number(next.number) + " 0 obj\n" + next.value + "\nendobj\n");
        }
        m_queue.pop_front();
    }
}

void PdfFile::finish(int catalog, int info)
{
    settle(0);
    const qint64 table = m_offset;
    QByteArray xref = "xref\n0 " + QByteArray::number(qsizetype(m_offsets.size()) + 1) + "\n0000000000 65535 f \n";
    for (const qint64 offset : m_offsets) {
        Q_ASSERT(offset >= 0);
        xref += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    }
    put(xref);
    put("trailer\n<< /Size " + QByteArray::number(qsizetype(m_offsets.size()) + 1) + " /Root " +
        QByteArray::number(catalog) + " 0 R /Info " + QByteArray::number(info) + " 0 R >>\nstartxref\n" +
        QByteArray::number(table) + "\n%%EOF\n");
    drain();
}

char* writeNumber(char* to, double value)
{
    // A reader takes no NaN or infinity, and a coordinate beyond a few
    // kilometres is a fault upstream: written as it comes, either would
    // leave a file every reader refuses while the export says it succeeded.
    if (!std::isfinite(value) || std::fabs(value) > kLargestNumber)
        refuseNumber(value);
    // Thousandths of a point are far below what a reader or printer shows.
    // Halves round away from zero; below 2^52 the whole part and the rest
    // are exact, so this is rounding to nearest without a library call (a
    // page holds tens of thousands of numbers).
    const double scaled = value * 1000;
    long long thousandths = static_cast<long long>(scaled);
    const double rest = scaled - double(thousandths);
    if (rest >= 0.5)
        ++thousandths;
    else if (rest <= -0.5)
        --thousandths;
    if (thousandths < 0)
        *to++ = '-';
    const unsigned long long magnitude = thousandths < 0 ? 0ULL - (unsigned long long)thousandths : thousandths;
    // Ten million points have eight digits; a page's are below a thousand.
    const unsigned whole = unsigned(magnitude / 1000);
    const unsigned fraction = unsigned(magnitude - whole * 1000ULL);
    if (whole < 10) {
        *to++ = char('0' + whole);
    } else if (whole < 100) {
        to = writePair(to, whole);
    } else if (whole < 1000) {
        *to++ = char('0' + whole / 100);
        to = writePair(to, whole % 100);
    } else {
        int length = 1;
        for (unsigned left = whole; left >= 10; left /= 10)
            ++length;
        to += length;
        char* digit = to;
        for (unsigned left = whole; digit != to - length; left /= 10)
            *--digit = char('0' + left % 10);
    }
    if (fraction != 0) {
        *to++ = '.';
        *to++ = char('0' + fraction / 100);
        const unsigned hundredths = fraction % 100;
        if (hundredths != 0) {
            // The thousandth only where it is no trailing zero.
            writePair(to, hundredths);
            to += hundredths % 10 != 0 ? 2 : 1;
        }
    }
    return to;
}

void appendNumber(QByteArray& out, double value)
{
    char number[kNumberRoom];
    out.append(number, writeNumber(number, value) - number);
}

QByteArray pdfNumber(double value)
{
    QByteArray out;
    appendNumber(out, value);
    return out;
}

void appendUtf16Hex(QByteArray& out, const QString& text, const char* digits)
{
    const qsizetype start = out.size();
    out.resize(start + text.size() * 4);
    char* p = out.data() + start;
    for (const QChar c : text)
        p = writeUnitHex(p, c.unicode(), digits);
}

PdfBytes::PdfBytes(qsizetype room)
{
    grow(std::max<qsizetype>(room, 1));
}

void PdfBytes::grow(qsizetype more)
{
    m_room = std::max(m_size + more, 2 * m_room);
    m_bytes.resize(m_room);
    m_data = m_bytes.data();
}

const QByteArray& PdfBytes::bytes()
{
    m_bytes.truncate(m_size);
    m_room = m_size;
    m_data = m_bytes.data();
    return m_bytes;
}

QByteArray pdfTextString(const QString& text)
{
    QByteArray out = "<FEFF";
    appendUtf16Hex(out, text, kCapitalHex);
    return out + '>';
}

void appendTextString(PdfBytes& out, std::u32string_view text)
{
    out += "<FEFF";
    for (const char32_t c : text) {
        char units[8];
        char* end = units;
        if (c < 0x10000) {
            end = writeUnitHex(end, char16_t(c), kCapitalHex);
        } else {
            end = writeUnitHex(end, char16_t(0xD800 + ((c - 0x10000) >> 10)), kCapitalHex);
            end = writeUnitHex(end, char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)), kCapitalHex);
        }
        out.append(std::string_view(units, size_t(end - units)));
    }
    out += '>';
}

} // namespace jrx::report
