#include <string>

#include "convert/conversion_context.h"
#include "convert/field_declarations.h"
#include "convert/side_file.h"
#include "convert/side_files.h"
#include "convert/stages/stages.h"
#include "convert/text_utils.h"

namespace {

// Trac's configuration is an INI file; these lines go into it as they are.
const char* const kLineEnd = "\r\n";

}  // namespace

void WriteCustomFieldDeclarations(TConversionContext& context, const TCustomFields& fields) {
  // Closed by its destructor when a write fails, holding the complete lines.
  TSideFile file(SideFilePath(context.Settings(), kDeclarationsFile.name), kDeclarationsFile.mode,
                 SideFileStoreOf(context.Settings()));
  file.WriteLine("[ticket-custom]", kLineEnd);
  for (const TIniOption& option : FieldDeclarations(fields)) {
    file.WriteLine(option.option + " = " + option.value, kLineEnd);
  }
  file.Close();
  context.Log().Append(
      std::string(kDeclarationsFile.name) + ": " +
      Counted(static_cast<long long>(fields.All().size()), "custom field", "custom fields") +
      " declared");
}
