#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class VD_JSONDocReader;
class VD_JSONDocWriter;

// One object's state kept as JSON text for a later restore (the document's temporary states).
// The text is read back once: a successful Read drops it. A derived snapshot makes the document
// model's own writer and reader classes.
class VD_JSONSnapshot {
public:
	using WriteCallback = std::function<void(VD_JSONDocWriter& writer)>;
	using ReadCallback = std::function<void(VD_JSONDocReader& reader)>;

	VD_JSONSnapshot();
	VD_JSONSnapshot(const VD_JSONSnapshot&) = delete;
	VD_JSONSnapshot& operator=(const VD_JSONSnapshot&) = delete;
	virtual ~VD_JSONSnapshot();

	// Replaces any earlier text with one object whose members the callback writes. True.
	bool Write(WriteCallback callback);
	// Parses the text into a reader marked as reading an in-memory copy of Version(), revision
	// 0, and hands it to the callback. False without text or when it does not parse (the text
	// is kept then).
	bool Read(ReadCallback callback);
	// A copy of the other's text (none when it has none).
	void Assign(const VD_JSONSnapshot& other);

	bool HasText() const { return fWriter != nullptr; }
	const VD_JSONDocWriter* Writer() const { return fWriter.get(); }
	// The document file version the text is read back under.
	int32_t Version() const { return fVersion; }
	void SetVersion(int32_t version) { fVersion = version; }

protected:
	virtual std::unique_ptr<VD_JSONDocWriter> NewWriter() const;
	virtual std::unique_ptr<VD_JSONDocReader> NewReader() const;

private:
	std::unique_ptr<VD_JSONDocWriter> fWriter;
	int32_t fVersion = 0;
};
