#pragma once

#include <cstdint>
#include <optional>

#include "library/utility/bstring.h"

// A path of the content library's index code. The separator is '/'; '\' in a raw text is read
// as one too. Raw texts holding a "*.lnk" shortcut (a symbolic link named so) resolve it.
class BPath {
public:
	static constexpr char kSeparator = '/';
	static constexpr int32_t kNativePath = 0;
	static constexpr int32_t kColonPath = 1;
	static constexpr int32_t kPosixPath = 2;
	static constexpr int32_t kAutoPath = 3;

	BPath();
	BPath(const char* text);
	BPath(const BString& text) : BPath(text.String()) {}
	BPath(const BPath& other);
	BPath& operator=(const BPath& other);
	virtual ~BPath() = default;

	// Trailing separators are removed; null removes the base. Takes effect at the next
	// SetTo, Append or Recompute.
	void SetBase(const char* text);
	void SetTo(const char* text, int32_t style = kNativePath);
	void Append(const char* component);
	void Clear();
	void Recompute();

	BString FullPath() const { return fFull; }
	BString RawPath() const { return fRaw; }
	const BString* Base() const { return fBase ? &*fBase : nullptr; }
	BString ResolvedPath() const { return fResolved; }
	bool IsRelative() const { return fRelative; }

	void Leaf(BString& out) const;
	void GetExtension(BString& out) const;
	bool IsFile() const;
	bool IsDirectory() const;
	[[nodiscard]] bool CreateDirectories() const;
	void GetParent(BString& leaf);
	[[nodiscard]] bool Remove() const;

private:
	static bool _NativeIsRelative(const BString& text);
	void _SetRaw(const BString& raw, bool relative);

	std::optional<BString> fBase;
	bool fRelative = true;
	BString fRaw;
	BString fResolved;
	BString fFull;
};
