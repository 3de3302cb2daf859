#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_object.h"
#include "vd_base/foundation/vd_string.h"

class VD_ColorVector;
class VD_Point;
class VD_Rect;
class VD_Vector2;
class VD_Vector3;
struct rgb_color;

// The abstract stream. Concrete streams give the byte and token operations their meaning; the
// typed readers and writers of the line-based text formats are built on those here, so their
// token forms are the same in every medium. Writers do nothing while the stream is in read mode.
class VD_IoStream : public VD_Object {
public:
	VD_IoStream();
	VD_IoStream(const VD_IoStream&) = delete;
	VD_IoStream& operator=(const VD_IoStream&) = delete;
	~VD_IoStream() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;

	virtual bool IsFileStream() const;
	virtual bool IsOpen() const;
	// False when what was written could not be stored whole; the base has nothing to close.
	virtual bool Close();
	virtual void SavePosition();
	virtual void RestorePosition();
	virtual void Rewind();
	virtual int32_t Size();
	virtual int32_t Tell();
	virtual void Seek(int32_t position);
	virtual bool AtEnd();
	virtual int32_t ReadBytes(void* destination, int32_t count);
	// Skips past the next carriage return or line feed.
	virtual bool SkipLine();
	virtual bool SkipPast(char c);
	virtual bool ReadChar(char& c);
	virtual bool ReadLong(int32_t& value);
	virtual bool ReadULong(uint32_t& value);
	virtual bool ReadFloat(float& value);
	virtual bool ReadBool(bool& value);
	// The next white-space-delimited word, cut to size - 1 bytes.
	virtual bool ReadWord(int32_t size, char* buffer);
	// The next double-quoted string without its quotes; at most size - 2 bytes.
	virtual bool ReadQuotedString(int32_t size, char* buffer);
	// The text up to the next carriage return or line feed.
	virtual bool ReadLine(int32_t size, char* buffer);
	virtual int32_t WriteBytes(const void* data, int32_t count);

	// Refuses once the token buffer is larger than kMaxGrowableTokenBuffer; otherwise doubles
	// it. The old contents are not kept.
	bool GrowTokenBuffer();
	int32_t TokenBufferSize() const { return fTokenBufferSize; }

	int32_t Version() const { return fVersion; }
	void SetVersion(int32_t version) { fVersion = version; }
	bool IsEscaping() const { return fEscaping; }
	void SetEscaping(bool escaping) { fEscaping = escaping; }
	bool IsReadMode() const { return fReadMode; }
	int32_t IndentLevel() const { return fIndent; }
	void IncreaseIndent() { fIndent++; }
	void DecreaseIndent();

	// Set when a write stored less than it was given, or a close could not store everything
	// written before it; from then on the typed writers write nothing, so a writer can check
	// once at the end. Cleared when the stream is opened again.
	bool HasWriteError() const { return fWriteError; }
	void SetWriteError() { fWriteError = true; }
	// Closes the stream; false, with the flag set, when a write failed before or the close
	// could not store what was written.
	[[nodiscard]] bool Finish();

	const char* ErrorText() const { return fErrorText.Buffer(); }
	// The first error of a read wins.
	void SetErrorIfEmpty(const char* text);
	void ClearErrorText();
	// Counted from 1; the position is restored afterwards.
	int32_t CurrentLineNumber();

	// Typed writers
	void WriteText(const char* text);
	void WriteChar(char c);
	void WriteNewline();
	void WriteTab();
	void WriteSpace();
	void WriteIndent();
	void WriteInt(int32_t value);
	void WriteUInt(uint32_t value);
	void WriteByte(uint8_t value);
	void WriteBool(bool value);
	// An integer when within 1e-6 of one, else "%f" without trailing zeros; NaN as 0 and
	// infinities as 1000000.
	void WriteFloat(float value);
	void WritePoint(const VD_Point& point);
	void WriteRect(const VD_Rect& rect);
	void WriteColor(const rgb_color& color);
	void WriteFloatColor(const VD_ColorVector& color);
	void WriteVector2(const VD_Vector2& vector);
	void WriteVector3(const VD_Vector3& vector);
	// With escaping on, backslashes and double quotes are preceded by a backslash.
	void WriteQuotedString(const char* text);
	// For texts inside a JSON member that is itself inside a quoted script literal.
	void WriteEscapedQuotedString(const char* text);
	// Relative to the stream's file when it lies in that file's folder; slashes as separators.
	void WritePath(const char* path);

	// Members of the script-literal JSON form; a member that ends a line is followed by
	// ",\" and a line feed.
	void WriteName(const char* name);
	void WriteNamedString(const char* name, const char* text, bool end);
	void WriteNamedBool(const char* name, bool value);
	void WriteNamedFloat(const char* name, float value, bool end);
	void WriteNamedInt(const char* name, uint32_t value, bool end);
	void WriteNamedByte(const char* name, uint8_t value);
	void WriteNamedVector2(const char* name, const VD_Vector2& vector);
	void WriteNamedBackgroundColor(uint8_t red, uint8_t green, uint8_t blue);

	// Typed readers. On failure the destination is unchanged; what was read stays consumed.
	// Grows the token buffer as long strings need it.
	bool ReadString(VD_String& string);
	bool ReadPath(VD_String& path);
	bool ReadWordString(VD_String& string);
	bool ReadLineString(VD_String& string);
	// The token buffer holding the word, valid until the next token read; null on failure.
	const char* ReadWordBuffer();
	bool ReadPoint(VD_Point& point);
	bool ReadRect(VD_Rect& rect);
	bool ReadByte(uint8_t& value);
	bool ReadColor(rgb_color& color);
	bool ReadFloatColor(VD_ColorVector& color);
	bool ReadVector2(VD_Vector2& vector);
	bool ReadVector3(VD_Vector3& vector);

	static constexpr int32_t kDefaultTokenBufferSize = 65536;
	static constexpr int32_t kMaxGrowableTokenBuffer = 4194303;

protected:
	// The concrete streams recognise words in the token buffer.
	char* _TokenBuffer() const { return fTokenBuffer.get(); }
	// scanf conversion reading one word into the token buffer ("%65534s" by default).
	const char* _ScanWidthFormat() const { return fScanWidthFormat; }
	// Opening: the read mode as given, indentation 0, no write error.
	void _SetOpenMode(bool readMode);

private:
	void _BuildScanWidthFormat();
	// Writes through WriteBytes unless the write error is set; a short write sets it.
	void _Put(const void* data, int32_t count);

	bool fReadMode = false;
	bool fWriteError = false;
	int32_t fVersion = 1;
	bool fEscaping = true;
	int32_t fIndent = 0;
	int32_t fTokenBufferSize = kDefaultTokenBufferSize;
	char fScanWidthFormat[60];
	std::unique_ptr<char[]> fTokenBuffer;
	VD_String fErrorText;
};
