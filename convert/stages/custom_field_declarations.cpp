#include "convert/conversion_context.h"
#include "convert/side_file.h"
#include "convert/side_files.h"
#include "convert/stages/stages.h"
#include "convert/trac_ini_value.h"

namespace {

// Trac's configuration is an INI file; these lines go into it as they are.
const char* const kLineEnd = "\r\n";

}  // namespace

void WriteCustomFieldDeclarations(TConversionContext& context, const TCustomFields& fields) {
  // Closed by its destructor when a write fails, holding the complete lines.
  TSideFile file(SideFilePath(context.Settings(), kDeclarationsFile.name), kDeclarationsFile.mode);
  file.WriteLine("[ticket-custom]", kLineEnd);
  for (const TCustomFieldSlot& field : fields.All()) {
    if (!field.derived) {
      // The label itself, letter case kept: Trac lowers it as it reads it.
      file.WriteLine(Underscored(field.configuredLabel) + " = text", kLineEnd);
    } else {
      // Trac would show the made-up name; give it the label as configured.
      file.WriteLine(field.name + " = text", kLineEnd);
      file.WriteLine(field.name + ".label = " + TracIniText(field.configuredLabel), kLineEnd);
    }
  }
  file.Close();
}
