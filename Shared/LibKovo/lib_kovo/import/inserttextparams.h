#pragma once

#include <cstdint>

#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"

class K_Mesh;
class VD_BBox;

// The settings of one text to be turned into vector shapes, optionally inside a word balloon.
// A new record has empty texts and every other field zero; its makers fill it. One
// process-wide record holds the current text-insertion settings (KovoModelState::insertText).
struct InsertTextParams {
	InsertTextParams() = default;
	InsertTextParams(const InsertTextParams&) = default;
	InsertTextParams& operator=(const InsertTextParams&) = default;
	// Script objects that refer to the record or its fields go with it.
	~InsertTextParams();

	// The font selector kept with the font name; never saved.
	int32_t Font = 0;
	VD_String FontName;
	VD_String Text;
	// 0 left, 1 centred, any other value right.
	int32_t Justification = 0;
	bool Fill = false;
	bool Stroke = false;
	// The whole text makes one shape instead of one per glyph.
	bool OneFill = false;
	// Kept for the text insertion's own centring; text layers centre themselves.
	bool CenterH = false;
	rgb_color LineCol = {0, 0, 0, 0};
	rgb_color FillCol = {0, 0, 0, 0};
	float LineWidth = 0.0f;
	// Extra space between lines and between letters, in percent.
	int32_t Leading = 0;
	int32_t Kerning = 0;
	// The text insertion makes a new text layer.
	bool MakeLayer = false;
	// The word balloon's name; empty for none.
	VD_String BalloonStyle;
	bool BalloonFill = false;
	bool BalloonStroke = false;
	// The balloon's size in percent of the size fitted around the text.
	int32_t BalloonSize = 0;
	float BalloonLineWidth = 0.0f;
	rgb_color BalloonLineCol = {0, 0, 0, 0};
	rgb_color BalloonFillCol = {0, 0, 0, 0};
	bool BalloonSizeProportional = false;
	// Weights of the balloon's actions: name, TAB, percent, TAB, name, TAB, ...
	VD_String BalloonPoses;
	// Percent of the default glyph size; 0 stands for 100.
	int32_t TextSize = 0;
	bool BalloonFlipV = false;
	bool BalloonFlipH = false;
	// Script text insertion centres the inserted text on the origin.
	bool CenterText = false;
	// The names of the document styles the glyph shapes inherit; empty for none.
	VD_String InheritedStyle1;
	VD_String InheritedStyle2;

	// The defaults of the program-wide record at a fresh start (Font 0 and the centring flag
	// on, neither of which is saved).
	void SetPreferenceDefaults();

	// Replaces the mesh's content with the balloon named by BalloonStyle (its pose, mirroring
	// and colours applied) and sets box to its text region; false, with the mesh untouched,
	// when there is no usable balloon.
	[[nodiscard]] bool LoadBalloon(K_Mesh* mesh, VD_BBox& box) const;
	// Scales the balloon points first .. first + count - 1 about the text region so that the
	// region fits the points after them (the text), centres the text in the region and grows
	// the balloon by BalloonSize percent. Current positions only.
	void FitBalloonToText(K_Mesh* mesh, int32_t first, int32_t count, VD_BBox& box) const;
};

// The user's "Word Balloons" folder (stock false; empty when no custom content folder is set),
// or the first or second stock folder of that kind (empty when there is no such entry).
VD_Path WordBalloonsFolder(bool stock, bool second);
// The balloon file of that name: the user's folder first, then the stock ones; in each a
// ".kovo" file before a ".zlto" one. Empty when none exists, and for a name that could leave
// the folder (a separator or "..").
VD_Path FindWordBalloonFile(const char* name);
// The number after the name field in a TAB-ended poses text; 0 when the name is absent.
int32_t FindTabbedNumber(const char* name, const char* poses);
