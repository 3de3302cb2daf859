#pragma once
// What the layer export tests read back: the folders an export fills and the text of a pass
// written to a file.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/layers/kovolayer.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_message.h"

// The names in a folder, sorted; none when it is not a folder.
inline std::vector<std::string> SortedListing(const std::string& folder)
{
	std::vector<std::string> names;
	if (std::filesystem::is_directory(folder)) {
		for (const auto& entry : std::filesystem::directory_iterator(folder))
			names.push_back(entry.path().filename().string());
	}
	std::sort(names.begin(), names.end());
	return names;
}

// The layer's pass of that kind written through a file stream in the folder, as a page export
// writes it.
inline std::string ExportPassText(
    KovoLayer& layer, int32_t kind, VD_Message& options, const std::string& folder)
{
	const std::string page = folder + "/page.txt";
	{
		VD_FileStream stream;
		EXPECT_EQ(stream.Open(page.c_str(), "w+"), 0);
		layer.ExportPass(stream, kind, options);
		EXPECT_TRUE(stream.Close());
	}
	std::ifstream in(page);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}
