#pragma once

class TConversionContext;

// Source "user" rows into the target's session attributes and permissions,
// and the digest password file "passwd".
void ConvertUsers(TConversionContext& context);
