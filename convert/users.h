#pragma once

class TConversionContext;

// The digest password file, in the current directory.
inline constexpr char kPasswordFile[] = "passwd";

// Source "user" rows into the target's session attributes and permissions,
// and the digest password file "passwd".
void ConvertUsers(TConversionContext& context);
