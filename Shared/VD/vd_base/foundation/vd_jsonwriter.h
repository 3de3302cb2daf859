#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class VD_ColorVector;
class VD_Point;
class VD_Rect;
class VD_Vector2;
class VD_Vector3;
struct rgb_color;

// Writes JSON text into a growing memory buffer, either compact (no white space) or pretty (one
// member or element per line, two spaces per level). Floating-point values all go through one
// number text: "%d.0" for whole values, else six decimals with trailing zeros trimmed, so a
// reader always sees them as doubles.
class VD_JSONWriter {
public:
	explicit VD_JSONWriter(bool pretty = false);
	VD_JSONWriter(const VD_JSONWriter&) = delete;
	VD_JSONWriter& operator=(const VD_JSONWriter&) = delete;
	virtual ~VD_JSONWriter();

	bool IsPretty() const { return fPretty; }

	// Where the text is to be saved; empty while it stays in memory. Never null.
	const char* TargetPath() const;
	void SetTargetPath(const char* path);
	// Exact numbers: every float written so that it reads back as the same float (whole values
	// still as "%d.0"). For copies read back at once, which must hold the very values of what
	// they copy; files keep the six-decimal text.
	void SetExactNumbers(bool exact);

	void StartObject();
	void StartObject(const char* name);
	void EndObject();
	void StartArray();
	void StartArray(const char* name);
	void EndArray();
	void Key(const char* name);

	// The text up to its first zero byte; null writes "".
	void String(const char* text);
	void String(const char* name, const char* text);
	void Int(int32_t value);
	void Int(const char* name, int32_t value);
	void Uint(uint32_t value);
	void Uint(const char* name, uint32_t value);
	void Bool(bool value);
	void Bool(const char* name, bool value);
	void Double(double value);
	void Double(const char* name, double value);
	void Float(float value);
	void Float(const char* name, float value);

	// {"x","y"} integers.
	void WritePoint(const VD_Point& point);
	void WritePoint(const char* name, const VD_Point& point);
	// {"top","left","right","bottom"} integers.
	void WriteRect(const VD_Rect& rect);
	void WriteRect(const char* name, const VD_Rect& rect);
	// {"r","g","b","a"} integers 0 to 255.
	void WriteColor(const rgb_color& color);
	void WriteColor(const char* name, const rgb_color& color);
	// {"r","g","b","a"} numbers.
	void WriteColorVector(const VD_ColorVector& color);
	void WriteColorVector(const char* name, const VD_ColorVector& color);
	void WriteVector2(const VD_Vector2& vector);
	void WriteVector2(const char* name, const VD_Vector2& vector);
	void WriteVector3(const VD_Vector3& vector);
	void WriteVector3(const char* name, const VD_Vector3& vector);

	// Replaces this writer's text with a copy of the other's; the level state is not touched.
	void CopyText(const VD_JSONWriter& other);
	// The text written so far, zero-terminated; valid until the next write.
	const char* OutputText() const;
	size_t OutputLength() const;

	static constexpr int32_t kPrecision = 6;

private:
	struct Impl;

	std::unique_ptr<Impl> fImpl;
	bool fPretty;
};

// The framework number text of a value (narrowed to a 32-bit float first) into buffer, which
// must hold at least 64 bytes; returns the text length.
int32_t FormatJsonNumber(double value, char* buffer);
// The same with every float read back unchanged: 17 significant digits of its value, which
// name the float even through a reader's double.
int32_t FormatExactJsonNumber(double value, char* buffer);

// Writes the writer's text (up to its first zero byte) to path.temp, checks every byte and the
// close, then renames it over path. 0 on success; the open error (-3 or -6) or -5 for a failed
// write, in which case path is left as it was.
[[nodiscard]] int32_t SaveJsonBufferToFile(const VD_JSONWriter& writer, const char* path);
