#pragma once

#include <QString>

// Whether a typed password matches the one stored for an authorizer.
//
// The stored value is either the password itself, compared exactly (letter
// case included) after removing the blanks around the stored value only, or
// a complete crypt(3) hash of a method the system's libcrypt knows ("$y$…",
// "$6$…", "$2b$…"), which the typed password is hashed against. A stored
// value that is empty after removing its blanks never matches, not even an
// empty typed password.
//
// The comparison takes the same time however much of the value matches.
// Neither password is logged, kept or put into an error.
bool passwordMatches(const QString& stored, const QString& typed);
