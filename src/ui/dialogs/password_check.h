#pragma once

#include <QString>

namespace jrx::dialogs {

// Whether a typed password matches the one stored for an authorizer.
//
// The stored value is either the password itself, compared exactly (letter
// case included) after removing the blanks around the stored value only, or
// a complete crypt(3) hash ("$y$…", "$6$…", "$5$…", "$2b$…", "$1$…") of any
// method the system's libcrypt computes, legacy ones included, which the
// typed password is hashed against; a hash of a method it has disabled
// matches nothing. A stored value that is empty after removing its blanks
// never matches, not even an empty typed password.
//
// The comparison takes the same time however much of the value matches.
// Neither password is logged, kept or put into an error.
bool passwordMatches(const QString& stored, const QString& typed);

} // namespace jrx::dialogs
