#include "scripting/aboutscripts.h"

#include <string>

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

// Draws the rows of the list from the top of the view down.
class AboutScriptsPainter {
public:
	AboutScriptsPainter(VD_Graphics& graphics, int32_t width)
	    : fGraphics(graphics)
	    , fWidth(width)
	{
	}

	void Heading(const char* text)
	{
		const int32_t height = LineHeightOf(AboutScriptsView::HeadingFont());
		fRow = VD_Rect(0, fRow.top, fWidth - 1, fRow.top + height - 1);
		fGraphics.SetColor(VD_ThemeColors::Selection);
		fGraphics.FillRect(fRow);
		fGraphics.SetColor(VD_ThemeColors::SelectedText);
		fGraphics.SetFont(AboutScriptsView::HeadingFont());
		fGraphics.DrawTextInRect(text, fRow, kAlignCentre, kAlignCentre);
		// The entries follow in rows of text height.
		const int32_t textHeight = LineHeightOf(AboutScriptsView::TextFont());
		fRow = VD_Rect(0, fRow.bottom + 1, fWidth - 1, fRow.bottom + textHeight);
		_TextStyle();
		fGroup.clear();
	}

	// One script: a separator when its group changes, then name and version, creator and
	// description on three rows.
	void Entry(const char* group, VD_BaseImage* icon, const VD_String& name,
	    const VD_String& version, const VD_String& creator, const VD_String& description)
	{
		if (fGroup != group) {
			fGroup = group;
			_Separator();
		}
		if (icon != nullptr && icon->HasPixels()) {
			fGraphics.CompositeImage(icon->Buffer(), float(fRow.left), float(fRow.top), false);
			fRow.left += icon->Buffer()->width;
		}
		fGraphics.SetFont(AboutScriptsView::LabelFont());
		fGraphics.DrawTextInRect(name.Buffer(), fRow, kAlignStart, kAlignCentre);
		const int32_t nameWidth
		    = TextWidthOf(AboutScriptsView::LabelFont(), std::string(name.Buffer()) + "\t");
		fRow.left += nameWidth;
		fGraphics.SetFont(AboutScriptsView::TextFont());
		fGraphics.DrawTextInRect(version.Buffer(), fRow, kAlignStart, kAlignCentre);
		_NextRow();
		const int32_t indent = 2 * fRow.Height();
		fRow.left = indent;
		fGraphics.DrawTextInRect(creator.Buffer(), fRow, kAlignStart, kAlignCentre);
		_NextRow();
		fGraphics.DrawTextInRect(description.Buffer(), fRow, kAlignStart, kAlignCentre);
		_NextRow();
		fRow.left = 0;
	}

private:
	void _TextStyle()
	{
		fGraphics.SetColor(VD_ThemeColors::Text);
		fGraphics.SetFont(AboutScriptsView::TextFont());
	}

	void _NextRow()
	{
		const int32_t height = fRow.Height();
		fRow.top += height;
		fRow.bottom += height;
	}

	void _Separator()
	{
		const float middle = float(fRow.top + fRow.Height() / 2);
		fGraphics.SetColor(VD_ThemeColors::Selection);
		fGraphics.SetPenWidth(2);
		fGraphics.DrawLine(float(fRow.left + 8), middle, float(fRow.right - 8), middle);
		fGraphics.SetPenWidth(1);
		if (!fGroup.empty()) {
			VD_Font* label = AboutScriptsView::LabelFont();
			const int32_t width = TextWidthOf(label, fGroup + "  ");
			const int32_t left = fRow.left + (fRow.right - fRow.left + 1 - width) / 2;
			const VD_Rect box(left, fRow.top, left + width - 1, fRow.bottom);
			fGraphics.SetColor(VD_ThemeColors::WindowBackground);
			fGraphics.FillRect(box);
			fGraphics.SetColor(VD_ThemeColors::SelectedText);
			fGraphics.SetFont(label);
			fGraphics.DrawTextInRect(fGroup.c_str(), box, kAlignCentre, kAlignCentre);
		}
		_TextStyle();
		_NextRow();
	}

	VD_Graphics& fGraphics;
	int32_t fWidth;
	VD_Rect fRow;
	std::string fGroup;
};

} // namespace

AboutScriptsView::AboutScriptsView(ScriptManager& manager, int32_t width)
    : VD_View(kAboutScriptsFollow)
    , fManager(manager)
{
	SetSize(width, ListHeight(static_cast<int32_t>(manager.MenuScripts().size()),
	                   static_cast<int32_t>(manager.ToolScripts().size())));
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
	AboutScriptsPainter painter(*graphics, Width());
	painter.Heading(Localize("/Dialogs/AboutScripts/ToolScripts=Tool Scripts"));
	for (const std::unique_ptr<ToolScript>& tool : fManager.ToolScripts()) {
		if (tool->isSpacer)
			continue;
		painter.Entry(tool->groupName.Buffer(), &tool->icon, tool->name, tool->version,
		    tool->creator, tool->description);
	}
	painter.Heading(Localize("/Dialogs/AboutScripts/MenuScripts=Menu Scripts"));
	for (const std::unique_ptr<MenuScript>& script : fManager.MenuScripts()) {
		painter.Entry(script->category.Buffer(), nullptr, script->name, script->version,
		    script->creator, script->description);
	}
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
