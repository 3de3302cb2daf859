#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "vd_base/foundation/vd_stringlist.h"

// The command line that renders a document's first `frames` frames to PNG files in outFolder,
// quietly, with the options given before the document.
inline VD_StringList PngRenderArguments(int32_t frames, const std::string& outFolder,
    const std::string& document, std::initializer_list<const char*> options = {})
{
	VD_StringList arguments;
	for (const char* word : {"-render", "-quiet", "-format", "png", "-start", "1", "-end"})
		arguments.Append(word);
	arguments.Append(std::to_string(frames).c_str());
	for (const char* word : options)
		arguments.Append(word);
	arguments.Append("-outfolder");
	arguments.Append(outFolder.c_str());
	arguments.Append(document.c_str());
	return arguments;
}
