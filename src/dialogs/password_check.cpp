#include "dialogs/password_check.h"

#include "core/text_normalize.h"

#include <QByteArray>
#include <crypt.h>
#include <cstring>
#include <memory>

namespace {

// Compares every byte whatever the earlier ones gave, so the time taken does
// not tell how long a prefix of the password was right.
bool equalInConstantTime(const QByteArray& a, const QByteArray& b)
{
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    const qsizetype length = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < length; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= unsigned(x ^ y);
    }
    return diff == 0;
}

// The exact UTF-16 code units, so no two different texts give the same bytes.
QByteArray codeUnits(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * qsizetype(sizeof(char16_t)));
}

void wipe(void* data, size_t size)
{
    explicit_bzero(data, size);
}

// The hash of `typed` with the method and salt of `storedHash`, or an empty
// array when `storedHash` is not a complete hash that libcrypt can check.
QByteArray hashLike(const QByteArray& storedHash, const QString& typed)
{
    if (!storedHash.startsWith('$') || crypt_checksalt(storedHash.constData()) != CRYPT_SALT_OK)
        return {};
    QByteArray phrase = typed.toUtf8();
    if (phrase.contains('\0')) {
        wipe(phrase.data(), size_t(phrase.size()));
        return {};
    }
    auto work = std::make_unique<crypt_data>();
    std::memset(work.get(), 0, sizeof(crypt_data));
    const char* out = crypt_rn(phrase.constData(), storedHash.constData(), work.get(), sizeof(crypt_data));
    QByteArray result;
    // A setting without its hash part gives a longer result: such a value is
    // no hash, and is compared as plain text.
    if (out && out[0] != '*' && qsizetype(std::strlen(out)) == storedHash.size())
        result = QByteArray(out);
    wipe(phrase.data(), size_t(phrase.size()));
    wipe(work.get(), sizeof(crypt_data));
    return result;
}

} // namespace

bool passwordMatches(const QString& stored, const QString& typed)
{
    const QString password = jrx::core::trimBlanks(stored);
    if (password.isEmpty())
        return false;
    const QByteArray storedBytes = password.toUtf8();
    if (QByteArray hashed = hashLike(storedBytes, typed); !hashed.isEmpty()) {
        const bool same = equalInConstantTime(hashed, storedBytes);
        wipe(hashed.data(), size_t(hashed.size()));
        return same;
    }
    return equalInConstantTime(codeUnits(password), codeUnits(typed));
}
