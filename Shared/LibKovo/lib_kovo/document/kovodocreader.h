#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "lib_kovo/document/vd_documentreader.h"
#include "vd_base/foundation/vd_jsondocreader.h"

class RootedPathSet;
class VD_ColorVector;
class VD_Error;
class VD_Message;
class VD_Path;
class VD_Point;
class VD_Rect;
class VD_String;
class VD_Vector2;
class VD_Vector3;
struct rgb_color;

// The document model's JSON reader: parses the whole text into a tree and answers typed lookups
// of members by key in the current value. It is also the framework reader the channels read
// through. Relative file paths resolve against the document being read (its project path) and
// a copy of the document's root set.
//
// Integers and reals are kept apart: a real member must be written with a point or an exponent,
// an integer member without one.
class KovoDocReader : public VD_JSONDocReader, public VD_DocumentReader {
public:
	using MissingParameter = VD_DocumentReader::MissingParameter;
	using TypeMismatch = VD_DocumentReader::TypeMismatch;
	using ObjectCallback = VD_DocumentReader::ObjectCallback;
	using ElementCallback = VD_DocumentReader::ElementCallback;

	KovoDocReader();
	// A null projectPath reads from memory: relative paths stay as they are stored.
	KovoDocReader(const RootedPathSet& roots, const char* projectPath);
	~KovoDocReader() override;

	using VD_JSONDocReader::Parse;
	[[nodiscard]] bool Parse(const char* text, size_t length, VD_Error** error) override;
	// A whole document's text, as Parse reads it, except that each element of the top-level
	// "layers" array is parsed only when the document reads it, so that the parsed tree of one
	// top-level layer exists at a time. The text must outlive the reading.
	[[nodiscard]] bool ParseDocument(const char* text, size_t length, VD_Error** error);

	bool GetString(const char* key, const char*& out, bool required) override;
	bool GetDouble(const char* key, double& out, bool required) override;
	bool GetFloat(const char* key, float& out, bool required) override;
	bool GetUInt(const char* key, uint32_t& out, bool required) override;
	bool GetInt(const char* key, int32_t& out, bool required) override;
	bool GetUInt8(const char* key, uint8_t& out, bool required) override;
	bool GetBool(const char* key, bool& out, bool required) override;
	bool CurrentString(const char*& out) override;
	bool CurrentDouble(double& out) override;
	bool CurrentUInt(uint32_t& out) override;
	bool CurrentInt8(int8_t& out) override;
	bool ReadObject(const char* key, bool required, ObjectCallback callback) override;
	bool ReadCurrentObject(ObjectCallback callback) override;
	uint32_t ArraySize(const char* key) override;
	bool ReadArray(const char* key, bool required, ElementCallback callback) override;

	void SetVersion(int32_t version, int32_t revision);
	// How many layers enclose the one being read; the layer reader keeps it.
	int32_t LayerDepth() const { return fLayerDepth; }
	void SetLayerDepth(int32_t depth) { fLayerDepth = depth; }
	int32_t Version() const { return FileVersion(); }
	const RootedPathSet& Roots() const { return *fRoots; }
	RootedPathSet& Roots() { return *fRoots; }

	// Shorthands on the current object; each answers whether the member was read. The value
	// objects are written only when every member was there.
	bool GetString(const char* key, VD_String& out, bool required = false);
	bool ReadVector2(const char* key, VD_Vector2& out);
	bool ReadVector3(const char* key, VD_Vector3& out);
	bool ReadPoint(const char* key, VD_Point& out);
	bool ReadColor(const char* key, rgb_color& out);
	// "psd_layer_bounds".
	bool ReadPsdLayerBounds(VD_Rect& out);
	// The object's members become parameters of the message; nested objects sub-messages.
	bool ReadMessage(const char* key, VD_Message& out);
	// A file-reference object {"relativeTo", "path"}, resolved.
	bool ReadFileRef(const char* key, VD_Path& out);
	// A plain path member, resolved.
	bool ReadRootedPathMember(const char* key, VD_String& out);
	// Bookmarks carry nothing here: the member is read and discarded and out is cleared.
	bool ReadBookmark(const char* key, void*& out);

	// Shorthands on the current value, as inside array callbacks.
	bool CurrentInt(int32_t& out);
	bool CurrentFloat(float& out);
	bool CurrentBool(bool& out);
	bool CurrentString(VD_String& out);
	bool ReadCurrentVector2(VD_Vector2& out);
	bool ReadCurrentVector3(VD_Vector3& out);
	bool ReadCurrentColorVector(VD_ColorVector& out);
	bool ReadCurrentFileRef(VD_Path& out);

	// The full path of a stored file text relative to the named root, falling back to the
	// same file name next to the document when it names no file.
	VD_Path ResolveFileRef(const char* text, const char* rootName);
	// Whether a stored path was taken over by the same name next to the document.
	bool RelocatedFiles() const { return fRelocatedFiles; }

private:
	// The member of the current object; null when absent and not required.
	const VD_JSONValue* _Member(const char* key, bool required);

	std::unique_ptr<RootedPathSet> fRoots;
	int32_t fLayerDepth = 0;
	bool fRelocatedFiles = false;
};
