#pragma once

#include "services/base/task_group.h"

#include <QByteArray>
#include <QString>
#include <cstring>
#include <deque>
#include <string_view>
#include <vector>

class QIODevice;

namespace jrx::report {

// The object layer of a PDF being written: numbered objects in the order
// they are written, streams compressed, then the cross-reference table and
// the trailer. A number may be taken before its object is written (a page
// names the resources written after the last page).
//
// Streams are compressed on worker threads while the caller goes on (the next
// page's operators): objects wait in their order until the streams before
// them are compressed, so the file's bytes are the same as written one by one.
class PdfFile {
public:
    // The device stays the caller's. Open it unbuffered: a buffered file
    // takes a short write at its last flush (a full disk, a size limit) for
    // success, whereas here every byte is checked to have gone out.
    explicit PdfFile(QIODevice& out);

    int reserve();
    // An object's value as it stands in the file ("<< /Type /Page ... >>").
    void write(int number, const QByteArray& value);
    // A stream; extra holds dictionary entries besides its length and filter.
    // Raises jrx::Error, here or at a later call, when zlib refuses it.
    void writeStream(int number, const QByteArray& data, const QByteArray& extra = {});
    // The cross-reference table and the trailer. Every reserved number must
    // have been written.
    void finish(int catalog, int info);

    // Whether every byte so far reached the device (after finish(), every
    // byte of the file).
    bool ok() const { return m_ok; }

    PdfFile(const PdfFile&) = delete;
    PdfFile& operator=(const PdfFile&) = delete;

private:
    // An object waiting for the streams before it.
    struct Queued {
        int number;
        QByteArray value; // the object, or a stream's entries besides its length and filter
        Task<QByteArray> packed; // a stream's compressed bytes; not valid for other objects
    };
    void settle(size_t waiting);
    void put(const QByteArray& bytes);
    void drain();

    QIODevice& m_out;
    std::deque<Queued> m_queue;
    size_t m_compressors; // streams compressed at once
    TaskGroup m_compressing; // each job owns its stream's bytes
    QByteArray m_pending; // written to the device in large pieces
    qint64 m_offset = 0;
    std::vector<qint64> m_offsets; // by object number - 1; -1 until written
    bool m_ok = true;
};

// The longest number writeNumber() writes: a sign, eight digits, a point
// and three decimals.
constexpr size_t kNumberRoom = 16;
// A number as a PDF writes it: at most three decimals, no exponent, no
// trailing zeros, whatever the process's locale. writeNumber() writes it at
// `to`, which has kNumberRoom bytes of room, and returns where it ends.
// Each raises jrx::Error for NaN, an infinity or a magnitude above ten
// million points.
char* writeNumber(char* to, double value);
void appendNumber(QByteArray& out, double value);
QByteArray pdfNumber(double value);

// Bytes written a few at a time (a page's operators, a run of glyphs) into
// room made ahead: the room doubles when it runs out, so an append is a copy
// into memory already there, with one check of the room.
class PdfBytes {
public:
    // Room for `room` bytes to begin with (at least one).
    explicit PdfBytes(qsizetype room);

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    char back() const { return m_data[m_size - 1]; } // not for an empty buffer
    void clear() { m_size = 0; }

    void append(char c)
    {
        makeRoom(1);
        m_data[m_size++] = c;
    }
    void append(std::string_view bytes)
    {
        makeRoom(qsizetype(bytes.size()));
        std::memcpy(m_data + m_size, bytes.data(), bytes.size());
        m_size += qsizetype(bytes.size());
    }
    void append(const char* bytes) { append(std::string_view(bytes)); }
    void append(const PdfBytes& other) { append(std::string_view(other.m_data, size_t(other.m_size))); }
    void append(const QByteArray& bytes) { append(std::string_view(bytes.constData(), size_t(bytes.size()))); }
    // As writeNumber() writes it.
    void appendNumber(double value) { wrote(writeNumber(room(kNumberRoom), value)); }
    // For bytes written in place: room for `more` bytes at the end, and
    // then the end of what was written there.
    char* room(qsizetype more)
    {
        makeRoom(more);
        return m_data + m_size;
    }
    void wrote(const char* end) { m_size = end - m_data; }
    PdfBytes& operator+=(char c)
    {
        append(c);
        return *this;
    }
    PdfBytes& operator+=(const char* bytes)
    {
        append(bytes);
        return *this;
    }
    PdfBytes& operator+=(const QByteArray& bytes)
    {
        append(bytes);
        return *this;
    }

    // The bytes so far, sharing this buffer's memory until the next append.
    const QByteArray& bytes();

private:
    void makeRoom(qsizetype more)
    {
        if (m_room - m_size < more)
            grow(more);
    }
    void grow(qsizetype more);

    QByteArray m_bytes; // m_room bytes, of which the first m_size are written
    char* m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_room = 0;
};

// The text's UTF-16 code units in hex, four digits each, taken from `digits`
// ("0123456789ABCDEF" or the same in small letters).
void appendUtf16Hex(QByteArray& out, const QString& text, const char* digits);
// A text string of the document information: UTF-16 with its byte order mark, in hex.
QByteArray pdfTextString(const QString& text);
// The same of characters, appended where a page marks glyphs with their text.
void appendTextString(PdfBytes& out, std::u32string_view text);

} // namespace jrx::report
