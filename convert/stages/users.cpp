#include <map>
#include <optional>
#include <string>

#include "convert/conversion_context.h"
#include "convert/conversion_error.h"
#include "convert/permissions.h"
#include "convert/random_password.h"
#include "convert/shown_line.h"
#include "convert/side_file.h"
#include "convert/side_files.h"
#include "convert/stages/stages.h"
#include "convert/text_utils.h"
#include "db/ascii_case.h"
#include "digest/md5.h"

namespace {

const char* const kRealm = "trac";

// CVSTrac's user "anonymous" holds the rights of visitors who have not
// logged in: its capabilities become the rights of Trac's "anonymous", but
// it is no account, so it gets no password and no authenticated session.
const char* const kAnonymous = "anonymous";

const char* const kDeleteAttributes = "DELETE FROM session_attribute WHERE sid = ?;";
// What an earlier conversion may have made of "anonymous" as an account;
// Trac never logs anyone in under that name.
const char* const kDeleteAnonymousAccount[] = {
    "DELETE FROM session_attribute WHERE sid = ? AND authenticated = 1;",
    "DELETE FROM session WHERE sid = ? AND authenticated = 1;"};
const char* const kInsertAttribute =
    "INSERT INTO session_attribute (sid, authenticated, name, value) VALUES (?, 1, ?, ?);";
// Trac shows a user's attributes only beside an authenticated session row.
const char* const kInsertSession =
    "INSERT INTO session (sid, authenticated, last_visit) SELECT ?, 1, 0 WHERE NOT EXISTS "
    "(SELECT 1 FROM session WHERE sid = ? AND authenticated = 1);";

// H(A1) of HTTP Digest authentication, as "passwd" holds it: the lower-case
// MD5 of "user:realm:password".
std::string DigestField(const std::string& user, const std::string& password) {
  const std::string realmPrefix = std::string(":") + kRealm + ":";
  return AsciiLower(DigestToHex(DigestOfText(user + realmPrefix + password)));
}

void InsertAttribute(TConversionContext& context, const std::string& sid, const char* name,
                     const std::string& value) {
  context.RunUnit(kInsertAttribute,
                  {TBoundValue::Text(sid), TBoundValue::Text(name), TBoundValue::Text(value)});
}

// The id as a message shows it. Escaped here already: a zero byte would end
// the message's text.
std::string Quoted(const std::string& id) { return "\"" + ShownLine(id) + "\""; }

[[noreturn]] void RefuseId(int row, const std::string& id, const std::string& reason) {
  throw EConversionError("User row " + std::to_string(row) + ", id " + Quoted(id) + ", " + reason);
}

// "passwd" holds one user per line and its fields are split at colons: an id
// with a line break would write lines of its choosing into the password
// file, one with a colon a digest of its choosing, and any other control
// character has no place in an account name (nor on a terminal).
void RequireSafeId(int row, const std::string& id) {
  if (id.find_first_of("\r\n") != std::string::npos) {
    RefuseId(row, id, "holds a line break and cannot go into passwd");
  }
  if (id.find(':') != std::string::npos) {
    RefuseId(row, id, "holds a colon, which separates the fields of passwd");
  }
  for (const char c : id) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) RefuseId(row, id, "holds a control character");
  }
}

// The ids of the users converted so far. Reading legacy text can turn two
// stored ids into one, and the second row's name, mail and rights would
// land on the first account; each id is checked before its user is written.
class TAccountIds {
 public:
  void Add(const std::string& id) {
    ++row_;
    RequireSafeId(row_, id);
    const auto [earlier, isNew] = rowOfId_.emplace(id, row_);
    if (!isNew) {
      RefuseId(row_, id,
               "reads as the same account as user row " + std::to_string(earlier->second));
    }
  }

 private:
  int row_ = 0;
  std::map<std::string, int> rowOfId_;
};

// The initial passwords of the accounts: the one given for all of them, or
// a new random one for each, which the per-user file then receives beside
// the account's name. Never logged.
class TInitialPasswords {
 public:
  explicit TInitialPasswords(const TConversionSettings& settings) : settings_(settings) {
    if (settings.PasswordPerUserPath.empty()) return;
    // For its owner's eyes only, as "passwd".
    perUser_.emplace(settings.PasswordPerUserPath, kPasswordFile.mode, SideFileStoreOf(settings));
  }

  std::string For(const std::string& id) {
    if (!perUser_) return settings_.InitialPassword;
    std::string password = RandomPassword();
    perUser_->WriteLine(id + " " + password, "\n");
    return password;
  }

  void Close() {
    if (perUser_) perUser_->Close();
  }

 private:
  const TConversionSettings& settings_;
  std::optional<TSideFile> perUser_;
};

// The columns of the source user query. Each is looked up as it is first
// needed, so a missing one stops the run exactly there.
struct TUserColumns {
  TColumn id, name, email, capabilities;
};

// The visitors' rights, and nothing of an account.
void ConvertAnonymous(TConversionContext& context, TSourceRows& users, const TUserColumns& columns,
                      const std::string& id) {
  context.RunUnit(kDeleteAnonymousAccount[0], {TBoundValue::Text(id)});
  if (context.TargetSchema().hasSessionTable) {
    context.RunUnit(kDeleteAnonymousAccount[1], {TBoundValue::Text(id)});
  }
  GrantCapabilities(context, id, users.Text(columns.capabilities));
}

void ConvertUser(TConversionContext& context, TSourceRows& users, const TUserColumns& columns,
                 TAccountIds& accounts, TSideFile& passwd, TInitialPasswords& passwords) {
  const std::string id = users.Text(columns.id);
  accounts.Add(id);
  if (id == kAnonymous) return ConvertAnonymous(context, users, columns, id);
  context.RunUnit(kDeleteAttributes, {TBoundValue::Text(id)});

  const std::string name = users.Text(columns.name);
  // No time zone: CVSTrac kept none per user, and Trac shows times in the
  // server's zone until a user chooses one.
  context.InUnit([&] {
    InsertAttribute(context, id, "name", name);
    InsertAttribute(context, id, "email", users.Text(columns.email));
    if (context.TargetSchema().hasSessionTable) {
      context.RunUnit(kInsertSession, {TBoundValue::Text(id), TBoundValue::Text(id)});
    }
  });

  GrantCapabilities(context, id, users.Text(columns.capabilities));
  passwd.WriteLine(id + ":" + kRealm + ":" + DigestField(id, passwords.For(id)), "\n");
}

}  // namespace

void ConvertUsers(TConversionContext& context) {
  TSourceRows users = context.SourceQuery("SELECT * FROM user;");
  const std::string count = std::to_string(users.RowCount());
  if (users.RowCount() == 0) {
    context.Log().Append("Accounts: 0 read");
    return;
  }
  // Every account would get the empty password, which anyone can guess.
  const TConversionSettings& settings = context.Settings();
  if (settings.PasswordPerUserPath.empty() && settings.InitialPassword.empty()) {
    throw EConversionError("No initial password given for the converted accounts");
  }

  const TUserColumns columns{users.Column("id"), users.Column("name"), users.Column("email"),
                             users.Column("capabilities")};
  // A missing id column stops the run here, before "passwd" is touched.
  users.Text(columns.id);

  // Closed by its destructor when a user fails, holding the lines of the
  // users before it.
  // The file holds password-equivalent digests: for its owner's eyes only.
  TSideFile passwd(SideFilePath(settings, kPasswordFile.name), kPasswordFile.mode,
                   SideFileStoreOf(settings));
  TInitialPasswords passwords(settings);
  TAccountIds accounts;
  long long written = 0;
  for (long long row = 1; !users.AtEnd(); ++row, users.NextRow()) {
    // CVSTrac's anonymous user gives its rights to visitors; it is no account.
    if (users.Text(columns.id) != kAnonymous) ++written;
    ConvertUser(context, users, columns, accounts, passwd, passwords);
    context.Log().Progress("Accounts", row, users.RowCount());
  }
  passwd.Close();
  passwords.Close();
  context.Log().Append("Accounts: " + count + " read, " + std::to_string(written) +
                       " written with their permissions; " + kPasswordFile.name + ": " +
                       Counted(written, "line", "lines"));
}
