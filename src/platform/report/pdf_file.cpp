#include "platform/report/pdf_file.h"

#include "platform/base/error.h"
#include "platform/base/number_text.h"
#include "platform/report/on_worker.h"

#include <QIODevice>
#include <algorithm>
#include <cmath>
#include <thread>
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

} // namespace

PdfFile::PdfFile(QIODevice& out)
    : m_out(out), m_compressors(std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8))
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
    m_queue.push_back({number, extra, onWorker([data] { return compressed(data); })});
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

void appendNumber(QByteArray& out, double value)
{
    // A reader takes no NaN or infinity, and a coordinate beyond a few
    // kilometres is a fault upstream: written as it comes, either would
    // leave a file every reader refuses while the export says it succeeded.
    if (!std::isfinite(value) || std::fabs(value) > kLargestNumber)
        throw Error(QStringLiteral("a page holds a position or size that is no finite number of points: %1")
                        .arg(formatGeneral(value)));
    // Thousandths of a point are far below what a reader or printer shows.
    const long long thousandths = std::llround(value * 1000);
    unsigned long long magnitude = thousandths < 0 ? 0ULL - (unsigned long long)thousandths : thousandths;
    // Written backwards into a buffer and appended at once: a page holds
    // tens of thousands of numbers.
    char digits[32];
    char* const end = digits + sizeof digits;
    char* first = end;
    unsigned fraction = unsigned(magnitude % 1000);
    magnitude /= 1000;
    if (fraction != 0) {
        int places = 3;
        for (; fraction % 10 == 0; fraction /= 10)
            --places;
        for (; places > 0; --places, fraction /= 10)
            *--first = char('0' + fraction % 10);
        *--first = '.';
    }
    do {
        *--first = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (thousandths < 0)
        *--first = '-';
    out.append(first, end - first);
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
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        for (const int shift : {12, 8, 4, 0})
            *p++ = digits[(unit >> shift) & 0xf];
    }
}

QByteArray pdfTextString(const QString& text)
{
    QByteArray out = "<FEFF";
    appendUtf16Hex(out, text, "0123456789ABCDEF");
    return out + '>';
}

} // namespace jrx::report
