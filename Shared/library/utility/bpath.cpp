#include "library/utility/bpath.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The longest shortcut target read in place of a "*.lnk" part.
constexpr size_t kBPathLinkTarget = 1023;
// At most this many links are followed in one path, as many as Linux follows (MAXSYMLINKS).
constexpr size_t kBPathLinkTurns = 40;
// CreateDirectories works in a buffer of this size.
constexpr size_t kBPathCreateBuffer = 4096;

BString BPathNormalised(const char* text)
{
	BString out(text);
	if (out.FindChar('\\') >= 0)
		(void)out.Replace("\\", "/", true);
	return out;
}

bool BPathIsLetter(char c)
{
	return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

bool BPathEndsInSeparator(const BString& text)
{
	return text.Length() > 0 && text.String()[text.Length() - 1] == BPath::kSeparator;
}

bool BPathIsFolder(const char* text)
{
	struct stat info;
	return ::stat(text, &info) == 0 && S_ISDIR(info.st_mode);
}

// The text with each "*.lnk" part replaced by its link's target, while one can be read. Links
// that lead back to one already followed, or a chain longer than the system itself follows,
// leave the text as it was: a broken link.
BString BPathResolveLinks(const BString& raw)
{
	BString copy = raw;
	int64_t previous = -1;
	std::set<std::string> followed;
	for (;;) {
		int64_t found = copy.FindText(".lnk");
		if (found < 0 || found == previous)
			break;
		previous = found;
		uint64_t end = uint64_t(found) + 4;
		BString link = copy.Left(end);
		if (followed.size() >= kBPathLinkTurns || !followed.insert(link.String()).second)
			return raw;
		char target[kBPathLinkTarget + 1];
		ssize_t length = ::readlink(link.String(), target, kBPathLinkTarget);
		if (length <= 0)
			break;
		BString resolved(target, uint64_t(length));
		if (resolved.String()[0] != BPath::kSeparator) {
			// A relative target is relative to the link's own folder.
			int64_t slash = link.FindChar(BPath::kSeparator, true);
			BString folder = slash >= 0 ? link.Left(uint64_t(slash) + 1) : BString();
			resolved = BString::Concat(folder, resolved);
		}
		resolved.Append(copy.Mid(end, BString::kToEnd));
		copy = resolved;
	}
	return copy;
}

} // namespace

BPath::BPath()
{
	Recompute();
}

BPath::BPath(const char* text)
{
	SetTo(text, kNativePath);
}

BPath::BPath(const BPath& other) : fBase(other.fBase)
{
	_SetRaw(other.fRaw, _NativeIsRelative(other.fRaw));
}

BPath& BPath::operator=(const BPath& other)
{
	if (&other == this)
		return *this;
	fBase = other.fBase;
	if (!other.fRaw.IsEmpty())
		_SetRaw(other.fRaw, _NativeIsRelative(other.fRaw));
	else
		Recompute();
	return *this;
}

bool BPath::_NativeIsRelative(const BString& text)
{
	const char* s = text.String();
	if (text.Length() > 1 && s[0] == kSeparator)
		return false;
	// A Windows drive path read from an old document stays absolute text that does not resolve.
	if (text.Length() > 1 && s[1] == ':' && BPathIsLetter(s[0]))
		return false;
	return true;
}

void BPath::_SetRaw(const BString& raw, bool relative)
{
	fRaw = raw;
	fRelative = relative;
	Recompute();
}

void BPath::SetBase(const char* text)
{
	if (text == nullptr) {
		fBase.reset();
		return;
	}
	BString base = BPathNormalised(text);
	while (BPathEndsInSeparator(base))
		base.Truncate(base.Length() - 1);
	fBase = base;
}

void BPath::SetTo(const char* text, int32_t style)
{
	if (text == nullptr || text[0] == '\0') {
		_SetRaw(BString(), true);
		return;
	}
	if (style == kAutoPath) {
		size_t length = std::strlen(text);
		if (length >= 3 && BPathIsLetter(text[0]) && text[1] == ':' && text[2] == '\\')
			style = kNativePath;
		else if (text[0] == ':')
			style = kColonPath;
		else if (std::strchr(text, '\\') != nullptr)
			style = kNativePath;
		else if (std::strchr(text, ':') != nullptr)
			style = kColonPath;
		else
			style = kNativePath;
	}
	switch (style) {
	case kColonPath: {
		bool relative = text[0] == ':';
		const char* s = relative ? text + 1 : text;
		BString out;
		for (; *s != '\0'; ++s) {
			if (*s != ':') {
				out.Append(*s);
				continue;
			}
			char next = s[1];
			if (next == '\0')
				continue; // a ':' that ends the text goes
			if (next == '/' || next == '\\')
				out.Append(':');
			else
				out.Append(kSeparator);
		}
		_SetRaw(out, relative);
		return;
	}
	case kPosixPath:
		_SetRaw(BString(text), text[0] != '/');
		return;
	default: {
		BString raw = BPathNormalised(text);
		_SetRaw(raw, _NativeIsRelative(raw));
		return;
	}
	}
}

void BPath::Append(const char* component)
{
	if (component == nullptr || component[0] == '\0')
		return;
	BString piece = BPathNormalised(component);
	if (fRaw.IsEmpty()) {
		fRaw = piece;
	} else {
		bool rawEnds = BPathEndsInSeparator(fRaw);
		bool pieceStarts = piece.String()[0] == kSeparator;
		if (rawEnds && pieceStarts)
			fRaw.Append(piece.String() + 1, piece.Length() - 1);
		else if (!rawEnds && !pieceStarts) {
			fRaw.Append(kSeparator);
			fRaw.Append(piece);
		} else {
			fRaw.Append(piece);
		}
	}
	Recompute();
}

void BPath::Clear()
{
	fRaw = BString();
	fResolved = BString();
	fFull = BString();
}

void BPath::Recompute()
{
	fResolved = fRaw.FindText(".lnk") >= 0 ? BPathResolveLinks(fRaw) : fRaw;
	if (!fRelative) {
		fFull = fResolved;
		return;
	}
	fFull = fBase ? *fBase : BString();
	if (fRaw.IsEmpty())
		return;
	if (!fFull.IsEmpty() && !BPathEndsInSeparator(fFull) && fRaw.String()[0] != kSeparator)
		fFull.Append(kSeparator);
	fFull.Append(fRaw);
}

void BPath::Leaf(BString& out) const
{
	BString name;
	BString extension;
	SplitPath(fRaw.String(), nullptr, &name, &extension);
	out = name;
	if (!extension.IsEmpty()) {
		out.Append('.');
		out.Append(extension);
	}
}

void BPath::GetExtension(BString& out) const
{
	SplitPath(fRaw.String(), nullptr, nullptr, &out);
}

bool BPath::IsDirectory() const
{
	BString text = fFull;
	while (text.Length() > 1 && BPathEndsInSeparator(text))
		text.Truncate(text.Length() - 1);
	return !text.IsEmpty() && BPathIsFolder(text.String());
}

bool BPath::IsFile() const
{
	struct stat info;
	return !fFull.IsEmpty() && ::stat(fFull.String(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool BPath::CreateDirectories() const
{
	if (IsDirectory())
		return true;
	if (fFull.Length() >= kBPathCreateBuffer)
		return false;
	char buffer[kBPathCreateBuffer];
	std::memcpy(buffer, fFull.String(), fFull.Length() + 1);
	size_t length = fFull.Length();
	if (length > 0 && buffer[length - 1] == '/')
		buffer[--length] = '\0';
	auto make = [](const char* folder) {
		if (folder[0] == '\0' || BPathIsFolder(folder))
			return true;
		return ::mkdir(folder, 0777) == 0 || (errno == EEXIST && BPathIsFolder(folder));
	};
	for (size_t i = 1; i < length; ++i) {
		if (buffer[i] != '/' && buffer[i] != '\\')
			continue;
		buffer[i] = '\0';
		bool made = make(buffer);
		buffer[i] = '/';
		if (!made)
			return false;
	}
	return make(buffer);
}

void BPath::GetParent(BString& leaf)
{
	leaf = BString();
	for (;;) {
		int64_t slash = fRaw.FindChar(kSeparator, true);
		if (slash < 0) {
			if (!fRelative)
				return;
			if (!(fFull == fRaw)) {
				BString full = fFull;
				fBase.reset();
				SetTo(full.String(), kNativePath);
				continue;
			}
			leaf = fRaw;
			_SetRaw(BString(), true);
			return;
		}
		if (uint64_t(slash) + 1 == fRaw.Length()) {
			BString shorter = fRaw.Length() == 1 ? fFull : fRaw;
			shorter.Truncate(shorter.Length() - 1);
			_SetRaw(shorter, fRelative && fRaw.Length() != 1 ? fRelative
			                                                  : _NativeIsRelative(shorter));
			continue;
		}
		leaf = fRaw.Mid(uint64_t(slash) + 1, BString::kToEnd);
		if (slash == 0) {
			// The separator stands first: the parent is the full text up to its last separator.
			BString full = fFull;
			int64_t last = full.FindChar(kSeparator, true);
			BString parent = full.Left(uint64_t(last > 0 ? last : 1));
			_SetRaw(parent, _NativeIsRelative(parent));
			return;
		}
		_SetRaw(fRaw.Left(uint64_t(slash)), fRelative);
		return;
	}
}

bool BPath::Remove() const
{
	if (IsDirectory())
		return ::rmdir(fFull.String()) == 0;
	return !fRaw.IsEmpty() && ::unlink(fRaw.String()) == 0;
}
