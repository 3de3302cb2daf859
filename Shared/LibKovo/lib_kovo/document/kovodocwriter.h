#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "vd_base/foundation/vd_jsondocwriter.h"

class RootedPathSet;
class VD_ColorVector;
class VD_Message;
class VD_Rect;
class VD_Vector2;
class VD_Vector3;

// The document model's JSON writer. A memory writer (no target path) produces the text that
// copies of objects are read back from (ParseWriterOutput); a file writer knows the file it
// writes, and stores file paths relative to its folder and to a copy of the document's roots.
// Wherever a key may be null only the value is written, as inside arrays.
class KovoDocWriter : public VD_JSONDocWriter {
public:
	using Callback = std::function<void(KovoDocWriter& writer)>;
	using OutputCallback = std::function<void(const char* text, size_t length)>;

	// Memory writer: compact output, no target path, no roots.
	KovoDocWriter();
	// A null targetPath gives a memory writer.
	KovoDocWriter(const char* targetPath, const RootedPathSet& roots, bool pretty);
	~KovoDocWriter() override;

	const RootedPathSet& Roots() const { return *fRoots; }
	RootedPathSet& Roots() { return *fRoots; }

	void Key(const char* key);
	void StartObject();
	void StartObject(const char* key);
	void StartArray();
	void StartArray(const char* key);
	void WriteObject(const char* key, const Callback& callback);
	void WriteArray(const char* key, const Callback& callback);

	void WriteString(const char* key, const char* text);
	void WriteStringValue(const char* text);
	void WriteInt(const char* key, int32_t value);
	void WriteIntValue(int32_t value);
	void WriteUInt(const char* key, uint32_t value);
	void WriteBool(const char* key, bool value);
	void WriteBoolValue(bool value);
	void WriteDouble(const char* key, double value);
	void WriteDoubleValue(double value);

	// WriteVector2 (key, v), WriteVector3 (key, v), WritePoint (key, p) and WriteColor (key, c)
	// come from the framework writer.
	using VD_JSONDocWriter::WriteColor;
	using VD_JSONDocWriter::WritePoint;
	using VD_JSONDocWriter::WriteVector2;
	using VD_JSONDocWriter::WriteVector3;
	void WriteVector2Value(const VD_Vector2& vector);
	void WriteVector3Value(const VD_Vector3& vector);
	void WriteColorVectorValue(const VD_ColorVector& color);
	// "psd_layer_bounds".
	void WritePsdLayerBounds(const VD_Rect& rect);

	// Texts that read as booleans, integers or reals are written as such; a memory writer adds
	// the code as "what".
	void WriteMessage(const char* key, const VD_Message& message);
	// The plain path member: relative to the target's folder when the file lies inside it.
	void WritePath(const char* key, const char* path);
	// The file-reference object {"relativeTo", "path"}.
	void WriteRootedPath(const char* key, const char* path);

	// 0 on success; -6 without a target path, else the file write's error.
	[[nodiscard]] int32_t SaveToFile() const;
	// The output, zero-terminated, and its length in bytes.
	void WithOutput(const OutputCallback& callback) const;

private:
	std::unique_ptr<RootedPathSet> fRoots;
};
