#pragma once

#include <string>

class TConversionContext;

// Grants `action` to `user` in the target's permission table, as a unit of
// its own. A grant the target already holds is skipped (Trac keeps
// permissions UNIQUE per user and action).
void GrantPermission(TConversionContext& context, const std::string& user,
                     const std::string& action);

// Grants the permissions that CVSTrac capability letters stand for, in the
// order of the letters.
void GrantCapabilities(TConversionContext& context, const std::string& user,
                       const std::string& capabilities);
