#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class KovoDocReader;
class KovoDocWriter;

// One captured state of a document's layers and settings: compact JSON text held in an
// in-memory writer, read back once. Restoring consumes the text.
class UndoSnapshot {
public:
	using BodyWriter = std::function<void(KovoDocWriter& writer)>;
	using BodyReader = std::function<void(KovoDocReader& reader)>;

	static constexpr int32_t kCaptureVersion = 1040;

	UndoSnapshot();
	~UndoSnapshot();
	UndoSnapshot(const UndoSnapshot&) = delete;
	UndoSnapshot& operator=(const UndoSnapshot&) = delete;

	// Replaces any held text with one top-level object whose members the body writes.
	void Capture(const BodyWriter& body);
	// Parses the held text and hands the reader, on the top-level object, to the body; the
	// text is dropped afterwards. False, with the body not called, when nothing is held or the
	// text does not parse (the text then stays).
	bool Restore(const BodyReader& body);
	// Drops the held text.
	void Clear();
	// Hands the held text (and version) to another snapshot; this one becomes empty.
	void MoveTextTo(UndoSnapshot& other);
	// Exchanges text and version with another snapshot.
	void Swap(UndoSnapshot& other);

	bool HasText() const { return fWriter != nullptr; }
	// The document format version the text is read back with.
	int32_t Version() const { return fVersion; }
	void SetVersion(int32_t version) { fVersion = version; }

private:
	std::unique_ptr<KovoDocWriter> fWriter;
	int32_t fVersion = kCaptureVersion;
};
