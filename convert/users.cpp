#include "convert/users.h"

#include <string>

#include "convert/conversion_context.h"
#include "convert/conversion_error.h"
#include "convert/permissions.h"
#include "convert/side_file.h"
#include "db/ascii_case.h"
#include "digest/md5.h"

namespace {

const char* const kPasswordFile = "passwd";
// The file holds password-equivalent digests: for its owner's eyes only.
constexpr unsigned kPasswordFileMode = 0600;
const char* const kRealm = "trac";

const char* const kDeleteAttributes = "DELETE FROM session_attribute WHERE sid = ?;";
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

void InsertAttribute(TSQLiteDatabase& target, const std::string& sid, const char* name,
                     const std::string& value) {
  target.RunStatement(kInsertAttribute, {TBoundValue::Text(sid), TBoundValue::Text(name),
                                         TBoundValue::Text(value)});
}

// "passwd" holds one user per line: an id with a line break in it would
// write lines of its choosing into the password file.
void RequireSingleLineId(const std::string& id) {
  if (id.find_first_of("\r\n") != std::string::npos) {
    throw EConversionError("User id '" + id + "' holds a line break and cannot go into passwd");
  }
}

// The columns of the source user query. Each is looked up as it is first
// needed, so a missing one stops the run exactly there.
struct TUserColumns {
  TColumn id, name, email, capabilities;
};

void ConvertUser(TConversionContext& context, TSourceRows& users, const TUserColumns& columns,
                 TSideFile& passwd) {
  TSQLiteDatabase& target = context.Target();
  const std::string id = users.Text(columns.id);
  RequireSingleLineId(id);
  context.RunUnit(kDeleteAttributes, {TBoundValue::Text(id)});

  const std::string name = users.Text(columns.name);
  context.InUnit([&] {
    InsertAttribute(target, id, "name", name);
    InsertAttribute(target, id, "email", users.Text(columns.email));
    InsertAttribute(target, id, "tz", "GMT -7:00");
    if (context.targetSchema.hasSessionTable) {
      target.RunStatement(kInsertSession, {TBoundValue::Text(id), TBoundValue::Text(id)});
    }
  });

  GrantCapabilities(context, id, users.Text(columns.capabilities));
  passwd.WriteLine(id + ":" + kRealm + ":" + DigestField(id, context.InitialPassword()), "\n");
}

}  // namespace

void ConvertUsers(TConversionContext& context) {
  TSourceRows users = context.SourceQuery("SELECT * FROM user;");
  context.log.Append("Users: " + std::to_string(users.RowCount()));
  if (users.RowCount() == 0) return;
  // Every account would get the empty password, which anyone can guess.
  if (context.InitialPassword().empty()) {
    throw EConversionError("No initial password given for the converted accounts");
  }

  // Closed by its destructor when a user fails, holding the lines of the
  // users before it.
  TSideFile passwd(kPasswordFile, kPasswordFileMode);
  const TUserColumns columns{users.Column("id"), users.Column("name"), users.Column("email"),
                             users.Column("capabilities")};
  for (; !users.AtEnd(); users.NextRow()) ConvertUser(context, users, columns, passwd);
  passwd.Close();
}
