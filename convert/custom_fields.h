#pragma once

class TConversionContext;

// Reads the labels of the custom ticket fields from the source "config" table.
void ReadCustomFieldLabels(TConversionContext& context);
// Writes "Trac.ini.custom", the [ticket-custom] section declaring them.
void WriteCustomFieldDeclarations(TConversionContext& context);
