#include "lib_kovo/text/textfont.h"

#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "lib_kovo/layers/tellonce.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_installedfonts.h"
#include "vd_base/foundation/vd_encoding.h"
#include "vd_base/foundation/vd_locker.h"
#include "vd_base/foundation/vd_mutexlock.h"
#include "vd_platform/fonts/vdp_fonts.h"

namespace {

// Faces of fontconfig's order tried for a stand-in; the first usually draws.
constexpr size_t kStandInCandidates = 24;

// The text's code points; an ill-formed text has none (it builds nothing either).
std::vector<char32_t> CodesOf(const char* text)
{
	std::vector<char32_t> codes;
	const std::string whole = text != nullptr ? text : "";
	codes.resize(whole.size());
	const char* source = whole.data();
	char32_t* target = codes.data();
	if (ConvertUtf8ToUtf32(&source, whole.data() + whole.size(), &target,
	        codes.data() + codes.size())
	    != kConversionOK)
		return {};
	codes.resize(size_t(target - codes.data()));
	return codes;
}

// How many of the characters the face maps give no outline (an error loading the glyph, or
// only a picture of it): a damaged file.
size_t UnreadableGlyphs(VD_Font& font, const std::vector<char32_t>& codes)
{
	FT_Face face = font.Face();
	if (face == nullptr)
		return codes.size();
	VD_MutexLock hold(font.Locker().Mutex());
	if (!hold.IsHeld())
		return 0;
	size_t unreadable = 0;
	for (char32_t code : codes) {
		if (code < U' ')
			continue;
		const FT_UInt glyph = face->charmap != nullptr ? FT_Get_Char_Index(face, code) : 0;
		if (glyph == 0)
			continue;
		if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0
		    || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
			unreadable++;
	}
	return unreadable;
}

std::string Quoted(const std::string& text)
{
	return "\"" + text + "\"";
}

std::string Damage(const std::string& path, size_t unreadable)
{
	std::string why = path.empty() ? "its file is damaged" : "its file " + path + " is damaged";
	if (unreadable > 0)
		why += " (" + std::to_string(unreadable) + " of the text's characters cannot be read)";
	return why;
}

bool Names(const vdp::FontMatch& match, const std::string& fontName)
{
	for (const std::string& name : match.names) {
		if (name == fontName)
			return true;
	}
	return false;
}

} // namespace

std::unique_ptr<VD_Font> OpenTextFont(const char* fontName, const char* text)
{
	if (fontName == nullptr || fontName[0] == '\0')
		return nullptr;
	const std::string name(fontName);
	const std::vector<char32_t> codes = CodesOf(text);
	std::unique_ptr<VD_Font> named = FindFont(fontName);
	// Why the named face cannot draw; empty while it is simply not installed.
	std::string why;
	if (named != nullptr) {
		const size_t unreadable = UnreadableGlyphs(*named, codes);
		if (unreadable == 0)
			return named;
		why = Damage("", unreadable);
	}

	for (const vdp::FontMatch& candidate : vdp::SortFonts(fontName, kStandInCandidates)) {
		std::unique_ptr<VD_Font> font
		    = LoadFontFile(candidate.path.c_str(), int32_t(candidate.faceIndex));
		// fontconfig's names of a face may differ from the font list's: either names it.
		const bool isNamed
		    = Names(candidate, name) || (font != nullptr && font->FaceName() == name.c_str());
		if (font == nullptr || !font->HasOutlines()) {
			if (isNamed)
				why = font == nullptr ? Damage(candidate.path, 0)
				                      : "it holds pictures of its glyphs and no outlines";
			continue;
		}
		if (const size_t unreadable = UnreadableGlyphs(*font, codes); unreadable > 0) {
			if (isNamed)
				why = Damage(candidate.path, unreadable);
			continue;
		}
		// An intact face of the name itself (another copy of a damaged file) draws as asked.
		if (isNamed)
			return font;
		const std::string standIn(font->FaceName().Buffer());
		TellOnce("font:" + name + "\n" + standIn,
		    "The font " + Quoted(name) + (why.empty() ? " is not installed" : " cannot draw: " + why)
		        + "; the text is drawn in " + Quoted(standIn) + " in its place.");
		return font;
	}
	TellOnce("font:" + name,
	    "The font " + Quoted(name) + (why.empty() ? " is not installed" : " cannot draw: " + why)
	        + ", and no installed font can stand in for it: the text is not drawn.");
	return nullptr;
}
