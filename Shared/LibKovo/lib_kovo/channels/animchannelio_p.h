#pragma once

#include <cstdint>
#include <vector>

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

// A list to read into, borrowed for one read and kept by the thread for the next: channels are
// read by the hundred thousand and hold a key or two, so copying from here into the buffers they
// already own spares most allocations. A read inside another gets a list of its own.
template <typename T> class Scratch {
public:
	Scratch()
	    : fShared(sInUse ? nullptr : &sItems)
	{
		if (fShared != nullptr) {
			sInUse = true;
			fShared->clear();
		}
	}
	Scratch(const Scratch&) = delete;
	Scratch& operator=(const Scratch&) = delete;
	~Scratch()
	{
		if (fShared != nullptr) {
			fShared->clear();
			sInUse = false;
		}
	}

	std::vector<T>& Items() { return fShared != nullptr ? *fShared : fOwn; }

private:
	static thread_local inline std::vector<T> sItems;
	static thread_local inline bool sInUse = false;

	std::vector<T>* fShared;
	std::vector<T> fOwn;
};

} // namespace animchannelio
