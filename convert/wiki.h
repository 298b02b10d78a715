#pragma once

class TConversionContext;

// Stamps the target's existing wiki pages and copies the source revisions.
void ConvertWiki(TConversionContext& context);
