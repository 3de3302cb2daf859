#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "vd_base/foundation/vd_jsonreader.h"

class VD_Error;

// What the readers of layers, channels, styles, effects and settings see of a document reader:
// typed lookups of members by key in the current value, and callbacks that step into objects
// and arrays. Every operation of this base answers false (or 0); a reader derives and overrides.
// A missing required member raises MissingParameter, a member of the wrong kind TypeMismatch;
// readers never catch them, the operation that started the read does.
class VD_DocumentReader {
public:
	// The framework reader raises the same exceptions, so one catch serves both.
	using MissingParameter = VD_JSONReader::MissingParameter;
	using TypeMismatch = VD_JSONReader::TypeMismatch;

	// A document whose header is wrong (raised by the document file reader).
	class BadHeader : public std::exception {
	public:
		explicit BadHeader(const char* text);
		const char* what() const noexcept override;
		const char* Text() const { return fText.c_str(); }

	private:
		std::string fText;
	};

	// A "major_version" other than the one this program reads.
	class MajorVersionMismatch : public std::exception {
	public:
		const char* what() const noexcept override;
	};

	// A "version" newer than the highest this program reads.
	class VersionMismatch : public std::exception {
	public:
		VersionMismatch(int32_t fileVersion, int32_t supportedVersion);
		const char* what() const noexcept override;
		int32_t FileVersion() const { return fFileVersion; }
		int32_t SupportedVersion() const { return fSupportedVersion; }

	private:
		int32_t fFileVersion;
		int32_t fSupportedVersion;
		std::string fText;
	};

	// A document that parses but holds nothing usable.
	class InvalidDocument : public std::exception {
	public:
		explicit InvalidDocument(const char* text);
		const char* what() const noexcept override;
		const char* Text() const { return fText.c_str(); }

	private:
		std::string fText;
	};

	// Borrowed for the call, never kept: a read makes one per object and array it steps into.
	using ObjectCallback = VD_JSONCallbackRef<void()>;
	using ElementCallback = VD_JSONCallbackRef<void(uint32_t index)>;

	VD_DocumentReader() = default;
	VD_DocumentReader(const VD_DocumentReader&) = delete;
	VD_DocumentReader& operator=(const VD_DocumentReader&) = delete;
	virtual ~VD_DocumentReader();

	// The text needs no terminating zero (a zero byte ends it). On failure, when error is given,
	// a new record the caller deletes is stored there.
	[[nodiscard]] virtual bool Parse(const char* text, size_t length, VD_Error** error);
	// The text stays inside the reader and is valid as long as the reader lives.
	virtual bool GetString(const char* key, const char*& out, bool required);
	virtual bool GetDouble(const char* key, double& out, bool required);
	virtual bool GetFloat(const char* key, float& out, bool required);
	virtual bool GetUInt(const char* key, uint32_t& out, bool required);
	virtual bool GetInt(const char* key, int32_t& out, bool required);
	// An unsigned integer of which the lowest byte is stored.
	virtual bool GetUInt8(const char* key, uint8_t& out, bool required);
	virtual bool GetBool(const char* key, bool& out, bool required);
	virtual bool CurrentString(const char*& out);
	virtual bool CurrentDouble(double& out);
	virtual bool CurrentUInt(uint32_t& out);
	// A signed integer of which the lowest byte is stored.
	virtual bool CurrentInt8(int8_t& out);
	// Absent and not required: false, the callback not called. Otherwise the member must be an
	// object; it is the current value while the callback runs.
	virtual bool ReadObject(const char* key, bool required, ObjectCallback callback);
	// The current value must be an object.
	virtual bool ReadCurrentObject(ObjectCallback callback);
	// 0 when absent.
	virtual uint32_t ArraySize(const char* key);
	// The callback runs once per element, with the element as the current value.
	virtual bool ReadArray(const char* key, bool required, ElementCallback callback);
};
