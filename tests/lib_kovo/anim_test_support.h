#pragma once

#include <string>
#include <vector>

#include "lib_kovo/channels/animchannel.h"
#include "lib_kovo/channels/interpsetting.h"
#include "vd_base/foundation/vd_jsonreader.h"
#include "vd_base/foundation/vd_jsonwriter.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_lua/lua/vd_console.h"

#include "lib_kovo/console_capture.h"

// New keys take linear interpolation while it lives, so expected values stay simple.
class DefaultInterpScope {
public:
	explicit DefaultInterpScope(int32_t mode = INTERP_LINEAR)
	    : fSaved(InterpSetting::DefaultInterp())
	{
		InterpSetting::SetDefaultInterp(mode);
	}
	~DefaultInterpScope() { InterpSetting::SetDefaultInterp(fSaved); }
	DefaultInterpScope(const DefaultInterpScope&) = delete;
	DefaultInterpScope& operator=(const DefaultInterpScope&) = delete;

private:
	int32_t fSaved;
};

inline std::string JsonOf(const AnimChannel& channel, bool withActions = true)
{
	VD_JSONWriter writer;
	channel.WriteJSON(writer, withActions, false);
	return std::string(writer.OutputText(), writer.OutputLength());
}

// Parses the text and reads it into the channel; false on a parse error or a refused read.
inline bool ReadJsonInto(AnimChannel& channel, const std::string& text, bool actionsOnly = false)
{
	VD_JSONReader reader;
	if (!reader.Parse(text.c_str(), text.size()))
		return false;
	try {
		return channel.ReadJSON(reader, true, actionsOnly);
	} catch (const VD_JSONReader::MissingParameter&) {
		return false;
	} catch (const VD_JSONReader::TypeMismatch&) {
		return false;
	}
}

inline std::string LegacyOf(const AnimChannel& channel, bool withActions = true)
{
	VD_MemStream stream;
	(void)stream.OpenForWriting(0);
	channel.WriteLegacy(stream, withActions, false);
	return std::string(stream.Data(), static_cast<size_t>(stream.Size()));
}

// Reads one block; the stream's error text goes to error.
inline bool ReadLegacyInto(AnimChannel& channel, const std::string& text,
    std::string* error = nullptr, bool keepKeys = false)
{
	VD_MemStream stream;
	if (stream.OpenForReading(text.data(), static_cast<int32_t>(text.size())) != 0)
		return false;
	const bool read = channel.ReadLegacy(stream, true, keepKeys);
	if (error != nullptr)
		*error = stream.ErrorText();
	return read;
}
