#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/layers/kovolayer.h"
#include "vd_base/foundation/vd_memstream.h"

// The file format version the layer tests write and read unless they ask for another.
inline constexpr int32_t kCurrentVersion = 56;

// The layer's complete JSON object.
inline std::string JsonOf(KovoLayer& layer)
{
	KovoDocWriter writer;
	layer.WriteJSONObject(writer);
	return std::string(writer.OutputText(), writer.OutputLength());
}

// Reads a whole layer object; null when it does not read.
inline std::unique_ptr<KovoLayer> LayerFromJson(const std::string& text)
{
	KovoDocReader reader;
	if (!reader.Parse(text.c_str(), text.size(), nullptr))
		return nullptr;
	return KovoLayer::ReadLayerFromJSON(reader, nullptr, nullptr);
}

// The layer's line-based block as written for that format version.
inline std::string LegacyOf(KovoLayer& layer, int32_t version = kCurrentVersion)
{
	VD_MemStream stream;
	(void)stream.OpenForWriting(0);
	stream.SetVersion(version);
	layer.WriteLegacy(stream);
	return std::string(stream.Data(), stream.Size());
}

// A legacy reading of text into the layer; the stream's error text comes back in error.
inline bool ReadLegacyText(KovoLayer& layer, const std::string& text, std::string& error,
    int32_t version = kCurrentVersion)
{
	VD_MemStream stream;
	EXPECT_EQ(stream.OpenForReading(text.data(), static_cast<int32_t>(text.size())), 0);
	stream.SetVersion(version);
	const bool read = layer.ReadLegacy(stream);
	error = stream.ErrorText();
	return read;
}

inline bool Has(const std::string& text, const char* part)
{
	return text.find(part) != std::string::npos;
}
