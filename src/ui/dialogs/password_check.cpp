#include "ui/dialogs/password_check.h"

#include "services/core/text_normalize.h"

#include <QByteArray>
#include <crypt.h>
#include <cstring>
#include <memory>

namespace jrx::dialogs {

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

// Whether libcrypt computes hashes of the method a "$"-value names: the
// preferred methods and every older one it still offers.
bool methodUsable(int checked)
{
    return checked == CRYPT_SALT_OK || checked == CRYPT_SALT_METHOD_LEGACY || checked == CRYPT_SALT_TOO_CHEAP;
}

// The hash of `typed` with the method and salt of `storedHash`, or an empty
// array when `storedHash` is not a complete hash that libcrypt can check.
QByteArray hashLike(const QByteArray& storedHash, const QString& typed)
{
    if (!methodUsable(crypt_checksalt(storedHash.constData())))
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
    // Only a "$"-value can be told apart from a password; older hashes
    // without one ("ab" + 11 letters) look like passwords and are taken so.
    if (!storedBytes.startsWith('$'))
        return equalInConstantTime(codeUnits(password), codeUnits(typed));
    // A method this system will not compute any more: its hash is still no
    // password, so typing the hash text must not approve.
    if (crypt_checksalt(storedBytes.constData()) == CRYPT_SALT_METHOD_DISABLED)
        return false;
    if (QByteArray hashed = hashLike(storedBytes, typed); !hashed.isEmpty()) {
        const bool same = equalInConstantTime(hashed, storedBytes);
        wipe(hashed.data(), size_t(hashed.size()));
        return same;
    }
    return equalInConstantTime(codeUnits(password), codeUnits(typed));
}

} // namespace jrx::dialogs
