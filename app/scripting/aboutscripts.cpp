#include "scripting/aboutscripts.h"

#include <algorithm>
#include <string>
#include <vector>

#include "scripting/menuscript.h"
#include "scripting/scriptmanager.h"
#include "scripting/toolscript.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/scrolling/vd_scrollingview.h"

namespace {

constexpr int32_t kAboutScriptsFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kAboutScriptsWidth = 700;
constexpr int32_t kAboutScriptsHeight = 300;
constexpr int32_t kAboutScriptsBarKind = 2;
constexpr int32_t kOKButtonWidth = 64;
// Text alignments of DrawTextInRect.
constexpr int32_t kAlignStart = 0;
constexpr int32_t kAlignCentre = 4;

int32_t LineHeightOf(VD_Font* font)
{
	return font != nullptr ? font->Height() : 0;
}

int32_t TextWidthOf(VD_Font* font, const std::string& text)
{
	return font != nullptr ? font->StringWidth(text.c_str()) : 0;
}

// Room above and below a group's label, so that it keeps clear of the heading above it.
constexpr int32_t kSeparatorPadding = 2;
// Room kept free at the right of wrapped text.
constexpr int32_t kRightMargin = 8;

// Draws the rows of the list from the top of the view down; without graphics it only walks
// them, which gives the height the list needs.
class AboutScriptsPainter {
public:
	AboutScriptsPainter(VD_Graphics* graphics, int32_t width)
	    : fGraphics(graphics)
	    , fWidth(width)
	{
	}

	// The height of the rows walked so far.
	int32_t Height() const { return fRow.top; }

	void Heading(const char* text)
	{
		const int32_t height = LineHeightOf(AboutScriptsView::HeadingFont());
		fRow = VD_Rect(0, fRow.top, fWidth - 1, fRow.top + height - 1);
		if (fGraphics != nullptr) {
			fGraphics->SetColor(VD_ThemeColors::Selection);
			fGraphics->FillRect(fRow);
			fGraphics->SetColor(VD_ThemeColors::SelectedText);
			fGraphics->SetFont(AboutScriptsView::HeadingFont());
			fGraphics->DrawTextInRect(text, fRow, kAlignCentre, kAlignCentre);
		}
		_TextRowBelow(fRow.bottom + 1);
		_TextStyle();
		fGroup.clear();
	}

	// One script: a separator when its group changes, then name and version, creator and
	// description, the last two wrapped to the width.
	void Entry(const char* group, VD_BaseImage* icon, const VD_String& name,
	    const VD_String& version, const VD_String& creator, const VD_String& description)
	{
		if (fGroup != group) {
			fGroup = group;
			_Separator();
		}
		if (icon != nullptr && icon->HasPixels()) {
			if (fGraphics != nullptr)
				fGraphics->CompositeImage(icon->Buffer(), float(fRow.left), float(fRow.top), false);
			fRow.left += icon->Buffer()->width;
		}
		if (fGraphics != nullptr) {
			fGraphics->SetFont(AboutScriptsView::LabelFont());
			fGraphics->DrawTextInRect(name.Buffer(), fRow, kAlignStart, kAlignCentre);
			const int32_t nameWidth
			    = TextWidthOf(AboutScriptsView::LabelFont(), std::string(name.Buffer()) + "\t");
			const int32_t left = fRow.left;
			fRow.left += nameWidth;
			fGraphics->SetFont(AboutScriptsView::TextFont());
			fGraphics->DrawTextInRect(version.Buffer(), fRow, kAlignStart, kAlignCentre);
			fRow.left = left;
		}
		_NextRow();
		fRow.left = 2 * fRow.Height();
		_Wrapped(creator);
		_Wrapped(description);
		fRow.left = 0;
	}

private:
	void _TextStyle()
	{
		if (fGraphics == nullptr)
			return;
		fGraphics->SetColor(VD_ThemeColors::Text);
		fGraphics->SetFont(AboutScriptsView::TextFont());
	}

	void _TextRowBelow(int32_t top)
	{
		const int32_t textHeight = LineHeightOf(AboutScriptsView::TextFont());
		fRow = VD_Rect(0, top, fWidth - 1, top + textHeight - 1);
	}

	void _NextRow()
	{
		const int32_t height = fRow.Height();
		fRow.top += height;
		fRow.bottom += height;
	}

	// The text on as many rows as it needs within the row's left edge and the right margin.
	void _Wrapped(const VD_String& text)
	{
		VD_Font* font = AboutScriptsView::TextFont();
		std::vector<std::string> lines;
		if (font != nullptr) {
			const int32_t width = std::max(fWidth - kRightMargin - fRow.left, 1);
			lines = VD_DynamicText::WrapLines(font, text.Buffer(), width);
		}
		if (lines.empty())
			lines.emplace_back(text.Buffer());
		for (const std::string& line : lines) {
			if (fGraphics != nullptr)
				fGraphics->DrawTextInRect(line.c_str(), fRow, kAlignStart, kAlignCentre);
			_NextRow();
		}
	}

	// A rule across a row tall enough for the group's label with room above and below it.
	void _Separator()
	{
		const int32_t height = std::max(LineHeightOf(AboutScriptsView::TextFont()),
		                           LineHeightOf(AboutScriptsView::LabelFont()))
		    + 2 * kSeparatorPadding;
		const VD_Rect row(0, fRow.top, fWidth - 1, fRow.top + height - 1);
		if (fGraphics != nullptr) {
			const float middle = float(row.top + row.Height() / 2);
			fGraphics->SetColor(VD_ThemeColors::Selection);
			fGraphics->SetPenWidth(2);
			fGraphics->DrawLine(float(row.left + 8), middle, float(row.right - 8), middle);
			fGraphics->SetPenWidth(1);
			if (!fGroup.empty()) {
				VD_Font* label = AboutScriptsView::LabelFont();
				const int32_t width = TextWidthOf(label, fGroup + "  ");
				const int32_t left = row.left + (row.right - row.left + 1 - width) / 2;
				const VD_Rect box(left, row.top, left + width - 1, row.bottom);
				fGraphics->SetColor(VD_ThemeColors::WindowBackground);
				fGraphics->FillRect(box);
				fGraphics->SetColor(VD_ThemeColors::SelectedText);
				fGraphics->SetFont(label);
				fGraphics->DrawTextInRect(fGroup.c_str(), box, kAlignCentre, kAlignCentre);
			}
		}
		_TextStyle();
		_TextRowBelow(row.bottom + 1);
	}

	VD_Graphics* fGraphics;
	int32_t fWidth;
	VD_Rect fRow;
	std::string fGroup;
};

// Walks the whole list through the painter: both headings and every entry.
void PaintAboutScripts(AboutScriptsPainter& painter, ScriptManager& manager)
{
	painter.Heading(Localize("/Dialogs/AboutScripts/ToolScripts=Tool Scripts"));
	for (const std::unique_ptr<ToolScript>& tool : manager.ToolScripts()) {
		if (tool->isSpacer)
			continue;
		painter.Entry(tool->groupName.Buffer(), &tool->icon, tool->name, tool->version,
		    tool->creator, tool->description);
	}
	painter.Heading(Localize("/Dialogs/AboutScripts/MenuScripts=Menu Scripts"));
	for (const std::unique_ptr<MenuScript>& script : manager.MenuScripts()) {
		painter.Entry(script->category.Buffer(), nullptr, script->name, script->version,
		    script->creator, script->description);
	}
}

} // namespace

AboutScriptsView::AboutScriptsView(ScriptManager& manager, int32_t width)
    : VD_View(kAboutScriptsFollow)
    , fManager(manager)
{
	// Taller than the fixed rows when wrapped text needs more.
	AboutScriptsPainter measure(nullptr, width);
	PaintAboutScripts(measure, manager);
	SetSize(width,
	    std::max(ListHeight(static_cast<int32_t>(manager.MenuScripts().size()),
	                 static_cast<int32_t>(manager.ToolScripts().size())),
	        measure.Height()));
}

AboutScriptsView::~AboutScriptsView() = default;

int32_t AboutScriptsView::ListHeight(int32_t menuScripts, int32_t toolEntries)
{
	return (menuScripts + toolEntries + 16) * 3 * LineHeightOf(TextFont())
	    + 2 * LineHeightOf(HeadingFont());
}

VD_Font* AboutScriptsView::HeadingFont()
{
	return LargeSecondaryFont.get();
}

VD_Font* AboutScriptsView::TextFont()
{
	return CurrentRegularFont;
}

VD_Font* AboutScriptsView::LabelFont()
{
	return CurrentSecondaryFont;
}

void AboutScriptsView::Draw()
{
	VD_Graphics* graphics = GetGraphics();
	if (graphics == nullptr)
		return;
	graphics->Clear(VD_ThemeColors::WindowBackground);
	AboutScriptsPainter painter(graphics, Width());
	PaintAboutScripts(painter, fManager);
	graphics->EndDraw();
	VD_View::Draw();
}

AboutScripts::AboutScripts(VD_Wnd* parent, ScriptManager& manager)
    : VD_Dialog(Localize("/Dialogs/AboutScripts/Title=Installed Scripts"), parent)
{
	auto* layout = new VD_LayoutView(1, 8, VD_Point(8, 8), kAboutScriptsFollow);
	fScrollingView = new VD_ScrollingView(
	    kAboutScriptsWidth, kAboutScriptsHeight, kAboutScriptsFollow, kAboutScriptsBarKind);
	layout->AddChild(fScrollingView);
	const VD_Rect content = fScrollingView->ContentBounds();
	fScrollingView->SetDocumentView(
	    new AboutScriptsView(manager, content.right - content.left + 1), false);
	fScrollingView->UpdateScrollBars();
	layout->Push(0, VD_View::ALIGN_RIGHT, 8, VD_Point(0, 0));
	auto* ok = new VD_Button(Localize("/Strings/OK=OK"), MSG_OK, kOKButtonWidth, true);
	layout->AddChild(ok, VD_View::ALIGN_RIGHT, 0);
	layout->Pop();
	// Return and Escape both press OK.
	SetDefaultButtons(ok, ok);
	AddView(layout);
}

AboutScripts::~AboutScripts() = default;
