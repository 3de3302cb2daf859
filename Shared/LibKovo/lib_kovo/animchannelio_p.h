#pragma once

#include <cstdint>

class VD_IoStream;
class VD_JSONReader;
class VD_String;

// Reading helpers shared by the channel classes' file forms. The JSON ones read the reader's
// current value (an array element); false when it is of another kind.
namespace animchannelio {

bool CurrentInt(VD_JSONReader& reader, int32_t& value);
bool CurrentFloat(VD_JSONReader& reader, float& value);
bool CurrentBool(VD_JSONReader& reader, bool& value);
bool CurrentString(VD_JSONReader& reader, VD_String& value);
// Reads a float member of the current object that may be written with or without a point.
bool MemberFloat(VD_JSONReader& reader, const char* name, float& value);

// Sets the stream's error text (the first one stays) and answers false.
bool LegacyError(VD_IoStream& stream, const char* what);

} // namespace animchannelio
