#pragma once

#include <string>
#include <vector>

class TConversionContext;

// Grants `action` to `user` in the target's permission table, in its own
// transaction. A grant the target already holds is skipped (Trac keeps
// permissions UNIQUE per user and action).
void GrantPermission(TConversionContext& context, const std::string& user,
                     const std::string& action);

// The fixed permissions of the user "anonymous": viewing only.
void GrantAnonymousPermissions(TConversionContext& context);

// Replaces the first `letter` in `text` by a space; the length stays.
void BlankLetter(std::string& text, char letter);

// The actions that CVSTrac capability letters stand for, in order of grant.
std::vector<const char*> CapabilityActions(const std::string& capabilities);
// Grants the permissions that CVSTrac capability letters stand for.
void GrantCapabilities(TConversionContext& context, const std::string& user,
                       const std::string& capabilities);
