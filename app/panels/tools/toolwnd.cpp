// The Tools panel: its tool commands, the enabling of its buttons, their labels, its drawing and
// the beginner's description area with the Video button.
#include "panels/tools/toolwnd.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "application/kovo.h"
#include "application/productweblinks.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/mainlayer.h"
#include "mainwindow/kovownd.h"
#include "scripting/interface/scriptinterface.h"
#include "scripting/scriptmanager.h"
#include "scripting/toolscript.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_widgets/controls/vd_shortbutton.h"
#include "vd_widgets/controls/vd_toolbar.h"
#include "vd_widgets/scrolling/vd_scrollbar.h"

namespace {

constexpr const char kToolWndTitleKey[] = "/Windows/Tools/Title=Tools";
constexpr const char kToolWndName[] = "ToolWnd";
constexpr const char kToolWndTabGroup[] = "kDockingTabGroupName_ToolWnd";
constexpr int32_t kToolWndFollowLeftTop = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
// The key modifier bit of Shift in a tool's shortcut.
constexpr int32_t kToolWndShiftBit = 1;
// The shortcut files' function keys: F1 is -20, F20 is -39.
constexpr int32_t kToolWndF1 = -20;
constexpr int32_t kToolWndF20 = -39;
// Text alignments of VD_Graphics::DrawTextInRect.
constexpr int32_t kToolWndAlignLeft = 0;
constexpr int32_t kToolWndWrap = 5;
constexpr int32_t kToolWndAlignTop = 0;
constexpr int32_t kToolWndAlignMiddle = 4;

struct ToolWndTutorial {
	const char* scriptName;
	const char* id;
};

constexpr ToolWndTutorial kToolWndTutorials[] = {
    {"VD_CreateShape", "CSHAPE"},
    {"VD_DeleteEdge", "DELEDGE"},
    {"VD_Freehand", "FREEHAND"},
    {"VD_ManipulateBones", "MBONES"},
    {"VD_PaintBucket", "PAINT"},
    {"VD_PanW", "PAN"},
    {"VD_SelectPoints", "SELECTP"},
    {"VD_SelectShape", "SELECTS"},
    {"VD_Shape", "DRAWS"},
    {"VD_TransformLayer", "TLAYER"},
    {"VD_TransformPoints", "TPOINTS"},
    {"VD_AddPoint", "ADDPOINT"},
};

// The Video button opens the product's tutorial page for the tool.
void ToolWndOpenProductPage(const char* topic, const char* detail)
{
	(void)OpenProductWebPage(topic, detail);
}

ToolWnd::WebPageOpener& ToolWndOpener()
{
	static ToolWnd::WebPageOpener opener = &ToolWndOpenProductPage;
	return opener;
}

VD_DockingView* MakeToolWnd(KovoWnd& window, KovoDoc* document)
{
	return new ToolWnd(&window, document);
}

} // namespace

void RegisterToolsPanel()
{
	mainpanel::SetMaker(mainpanel::kTools, &MakeToolWnd);
}

ToolWnd::ToolWnd(VD_Handler* owner, KovoDoc* document)
    : VD_DockingView(
        Localize(kToolWndTitleKey), VD_Rect(32, 32, 132, 332), false, kPaletteWindowKind, owner, kToolWndName)
    , fDocument(document)
{
	SetTabGroupName(kToolWndTabGroup);
	fVideoButton = std::make_unique<VD_ShortButton>(
	    Localize("/Windows/Tools/Video=Video"), kVideo, kToolWndFollowLeftTop);
	LayoutToolButtons();
	VD_NotificationCenter::Get()->AddObserver(this, kShortcutsChanged);
}

ToolWnd::~ToolWnd()
{
	VD_NotificationCenter::ForgetHandler(this);
	if (fVideoButton != nullptr && fVideoButton->Parent() == this)
		RemoveChild(fVideoButton.get());
	// The tool bars draw from the images: they go first.
	for (VD_ToolBar* bar : fToolBars) {
		RemoveChild(bar);
		delete bar;
	}
	fToolBars.clear();
}

const char* ToolWnd::ClassName() const
{
	return kToolWndName;
}

bool ToolWnd::IsKindOf(const char* name) const
{
	if (name != nullptr && std::strcmp(name, kToolWndName) == 0)
		return true;
	return VD_DockingView::IsKindOf(name);
}

void ToolWnd::FloatingWindowClosed()
{
	if (auto* window = dynamic_cast<KovoWnd*>(Owner()))
		window->ForgetWindow(this);
}

void ToolWnd::UpdateForDocument(KovoDoc* document)
{
	SetDocument(document);
	UpdateToolButtons();
}

ScriptManager* ToolWnd::Scripts() const
{
	if (fScripts != nullptr)
		return fScripts;
	if (MainLayer* main = _MainLayer())
		return main->ToolScriptManager();
	auto* application = dynamic_cast<Kovo*>(VD_App::Instance());
	return application != nullptr ? &application->Scripts() : nullptr;
}

MainLayer* ToolWnd::_MainLayer() const
{
	auto* window = dynamic_cast<KovoWnd*>(Owner());
	return window != nullptr ? window->GetMainLayer() : nullptr;
}

ToolScript* ToolWnd::_CurrentTool() const
{
	MainLayer* main = _MainLayer();
	return main != nullptr ? main->CurrentTool() : nullptr;
}

bool ToolWnd::_Beginner() const
{
	return KovoModelState::Instance().beginnerMode;
}

std::vector<ToolScript*> ToolWnd::_PanelList() const
{
	std::vector<ToolScript*> list;
	ScriptManager* scripts = Scripts();
	if (scripts == nullptr)
		return list;
	list = _Beginner() ? scripts->BeginnerTools() : scripts->VisibleTools();
	// A tool past the last tool command would send another window's code: it gets no cell.
	size_t keep = 0;
	while (keep < list.size()
	    && FromBeginnerCommand(kFirstToolCommand + int32_t(keep)) <= kLastToolCommand
	    && keep < size_t(kMaxTools))
		keep++;
	list.resize(keep);
	return list;
}

int32_t ToolWnd::ToBeginnerCommand(int32_t code) const
{
	ScriptManager* scripts = Scripts();
	if (!_Beginner() || scripts == nullptr)
		return code;
	const auto& all = scripts->ToolScripts();
	const int64_t index = int64_t(code) - kFirstToolCommand;
	if (index < 0 || index >= int64_t(all.size()))
		return code;
	const auto& beginners = scripts->BeginnerTools();
	const auto found = std::find(beginners.begin(), beginners.end(), all[size_t(index)].get());
	if (found == beginners.end())
		return code;
	return kFirstToolCommand + int32_t(found - beginners.begin());
}

int32_t ToolWnd::FromBeginnerCommand(int32_t code) const
{
	ScriptManager* scripts = Scripts();
	if (!_Beginner() || scripts == nullptr)
		return code;
	const auto& beginners = scripts->BeginnerTools();
	const int64_t index = int64_t(code) - kFirstToolCommand;
	if (index < 0 || index >= int64_t(beginners.size()))
		return code;
	const auto& all = scripts->ToolScripts();
	for (size_t i = 0; i < all.size(); i++) {
		if (all[i].get() == beginners[size_t(index)])
			return kFirstToolCommand + int32_t(i);
	}
	return code;
}

VD_ToolBar* ToolWnd::ToolBarAt(int32_t group) const
{
	return group >= 0 && group < CountGroups() ? fToolBars[size_t(group)] : nullptr;
}

const char* ToolWnd::GroupNameAt(int32_t group) const
{
	return group >= 0 && group < int32_t(fGroupNames.size()) ? fGroupNames[size_t(group)].Buffer()
	                                                         : "";
}

VD_BaseImage* ToolWnd::GroupImage(int32_t group, int32_t state) const
{
	if (group < 0 || group >= CountGroups() || state < 0 || state >= kStateCount)
		return nullptr;
	return fImages[size_t(group * kStateCount + state)].get();
}

bool ToolWnd::VideoButtonShown() const
{
	return fVideoButton != nullptr && fVideoButton->Parent() == this;
}

// #pragma mark - Messages

void ToolWnd::HandleMessage(VD_Message* message)
{
	if (message == nullptr)
		return;
	const int32_t code = message->fWhat;
	if (code >= kFirstToolCommand && code <= kLastToolCommand) {
		_ToolCommand(message);
		return;
	}
	switch (code) {
	case kRollover:
		if (_Beginner() && CountGroups() > 0) {
			const char* text = nullptr;
			int32_t index = kCurrentToolDescription;
			if (message->FindString("rollover_msg", text) && text != nullptr)
				index = int32_t(std::strtol(text, nullptr, 10)) - kFirstToolCommand;
			_DrawDescription(index, true);
		}
		return;
	case kVideo:
		_OpenVideo();
		return;
	case kDescriptionScrolled:
		if (_Beginner() && CountGroups() > 0)
			_DrawDescription(kCurrentToolDescription, true);
		return;
	case kShortcutsChanged:
		UpdateToolTips();
		return;
	case kPanelsUpdate:
		// The window's current document may have changed since.
		UpdateToolButtons();
		return;
	default:
		VD_DockingView::HandleMessage(message);
		return;
	}
}

void ToolWnd::_ToolCommand(VD_Message* message)
{
	const int32_t code = message->fWhat;
	const std::vector<ToolScript*> list = _PanelList();
	const int64_t position = int64_t(ToBeginnerCommand(code)) - kFirstToolCommand;
	if (position >= 0 && position < int64_t(list.size())) {
		const ToolScript* tool = list[size_t(position)];
		if (!tool->isSpacer && !tool->noMouseHandler) {
			for (VD_ToolBar* bar : fToolBars)
				bar->CheckRadioButton(code);
		}
	}
	// The main window makes the tool current, or has the main layer run a button script.
	VD_DockingView::HandleMessage(message);
	if (_Beginner() && CountGroups() > 0)
		_MeasureDescription();
}

void ToolWnd::MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event)
{
	if (_Beginner() && CountGroups() > 0 && fShownDescription != kCurrentToolDescription) {
		bool overChild = false;
		for (int32_t i = 0; i < CountChildren() && !overChild; i++)
			overChild = ChildAt(i)->Frame().Contains(point);
		if (!overChild)
			SendMessage(kRollover);
	}
	VD_DockingView::MouseMoved(point, modifiers, event);
}

// #pragma mark - Buttons

KovoDoc* ToolWnd::Document() const
{
	// The main window's current document is the one its panels serve; a document it closed is
	// never reached through the panel.
	if (auto* window = dynamic_cast<KovoWnd*>(Owner()))
		return window->CurrentDocument();
	return fDocument;
}

void ToolWnd::UpdateToolButtons()
{
	KovoDoc* document = Document();
	if (document == nullptr) {
		for (VD_ToolBar* bar : fToolBars)
			bar->DisableAllButtons();
		return;
	}
	ScriptInterface si(document, nullptr);
	const std::vector<ToolScript*> list = _PanelList();
	int32_t group = -1;
	for (size_t i = 0; i < list.size(); i++) {
		if (i == 0 || !list[i]->groupName.Equals(list[i - 1]->groupName))
			group++;
		VD_ToolBar* bar = ToolBarAt(group);
		if (bar == nullptr || list[i]->isSpacer)
			continue;
		bar->SetButtonEnabled(
		    FromBeginnerCommand(kFirstToolCommand + int32_t(i)), list[i]->IsEnabled(si));
	}
	if (list.empty())
		return;
	for (const VD_ToolBar* bar : fToolBars) {
		if (bar->AnyCheckedAndEnabled())
			return;
	}

	MainLayer* main = _MainLayer();
	// Only compared while it is one of the listed tools: a tool of scripts reloaded since is not.
	ToolScript* last = KovoView::LastMouseDownTool();
	const bool lastListed
	    = last != nullptr && std::find(list.begin(), list.end(), last) != list.end();
	if (main != nullptr && lastListed && !last->isSpacer && last->IsRelevant(si)
	    && last->IsEnabled(si)) {
		main->SelectToolByName(last->name.Buffer());
		return;
	}
	const KovoLayer* layer = document->CurrentLayer();
	if (main != nullptr && layer != nullptr && layer->LayerType() == LT_IMAGE) {
		main->SelectToolByName("VD_TransformLayer");
		return;
	}
	for (VD_ToolBar* bar : fToolBars) {
		if (bar->SelectFirstEnabledRadio())
			return;
	}
}

VD_String ToolWnd::ButtonLabel(const ToolScript& tool)
{
	VD_String label(tool.label);
	const int32_t key = tool.keyCode;
	if (key == 0)
		return label;
	label.Append(" (");
	if ((tool.keyModifiers & kToolWndShiftBit) != 0) {
		label.Append(Localize("/Windows/Tools/Shift=Shift"));
		label.Append(" ");
	}
	if (key <= kToolWndF1 && key >= kToolWndF20)
		label.Append(VD_String("F%d", kToolWndF1 - key + 1));
	else
		label.AppendChar(char(std::toupper(key & 0xFF)));
	label.Append(")");
	return label;
}

void ToolWnd::UpdateToolTips()
{
	const std::vector<ToolScript*> list = _PanelList();
	const int32_t columns = Columns();
	int32_t group = -1;
	int32_t inGroup = 0;
	for (size_t i = 0; i < list.size(); i++) {
		if (i == 0 || !list[i]->groupName.Equals(list[i - 1]->groupName)) {
			group++;
			inGroup = 0;
		} else {
			inGroup++;
		}
		VD_ToolBar* bar = ToolBarAt(group);
		if (bar == nullptr || list[i]->isSpacer || inGroup >= VD_ToolBar::kMaxButtons)
			continue;
		bar->SetButtonToolTip(inGroup % columns, inGroup / columns, ButtonLabel(*list[i]).Buffer());
	}
}

// #pragma mark - Drawing

void ToolWnd::Draw()
{
	if (fMeasureAtDraw && _Beginner() && CountGroups() > 0 && GetPixelBuffer() != nullptr)
		(void)_FitDescriptionScrollBar();
	VD_Graphics* graphics = GetGraphics();
	if (graphics == nullptr)
		return;
	graphics->Clear(VD_ThemeColors::WidgetOutline);
	VD_Font* font = _HeadingFont();
	const int32_t line = font != nullptr ? font->Height() : 0;
	graphics->SetFont(font);
	for (int32_t i = 0; i < CountGroups(); i++) {
		const int32_t bottom = fToolBars[size_t(i)]->Frame().top - 2;
		const VD_Rect heading(0, bottom - line - 2, Width() - 1, bottom);
		graphics->SetColor(VD_ThemeColors::WindowBackground);
		graphics->FillRect(heading);
		graphics->SetColor(VD_ThemeColors::Text);
		const VD_Rect text(heading.left + 4, heading.top, heading.right, heading.bottom);
		graphics->DrawTextInRect(GroupNameAt(i), text, kToolWndAlignLeft, kToolWndAlignMiddle);
		graphics->SetColor(VD_ThemeColors::WidgetOutline);
		graphics->FrameRect(heading);
	}
	graphics->EndDraw();
	if (_Beginner() && CountGroups() > 0)
		_DrawDescription(fShownDescription, false);
	VD_View::Draw();
}

VD_Rect ToolWnd::DescriptionRect() const
{
	if (!_Beginner() || CountGroups() == 0 || fVideoButton == nullptr)
		return VD_Rect(0, 0, -1, -1);
	return VD_Rect(
	    1, fToolBars.back()->Frame().bottom + 2, Width() - 2, fVideoButton->Frame().top - 4);
}

void ToolWnd::_DrawDescription(int32_t index, bool update)
{
	fShownDescription = index;
	const VD_Rect area = DescriptionRect();
	ToolScript* current = _CurrentTool();
	ToolScript* tool = current;
	if (index >= 0) {
		tool = nullptr;
		ScriptManager* scripts = Scripts();
		if (scripts != nullptr && size_t(index) < scripts->ToolScripts().size())
			tool = scripts->ToolScripts()[size_t(index)].get();
	}
	if (VD_Graphics* graphics = GetGraphics()) {
		graphics->SetColor(VD_ThemeColors::WidgetFill);
		graphics->FillRect(VD_Rect(area.left, area.top, Width() - 2, Height() - 2));
		if (tool != nullptr && !tool->isSpacer) {
			VD_Rect text = area;
			text.Inset(4, 4);
			if (fScrollBar != nullptr)
				text.right -= GetScrollBarThickness();
			graphics->SetClipRect(text);
			graphics->SetFont(CurrentRegularFont);
			graphics->SetColor(VD_ThemeColors::Text);
			bool enabled = false;
			if (KovoDoc* document = Document()) {
				ScriptInterface si(document, nullptr);
				enabled = tool->IsEnabled(si);
			}
			if (enabled) {
				const int32_t shift = fScrollBar != nullptr ? fScrollBar->GetValue() : 0;
				const VD_Rect shifted(text.left, text.top - shift, text.right, text.bottom);
				graphics->DrawTextInRect(
				    tool->beginnerDescription.Buffer(), shifted, kToolWndWrap, kToolWndAlignTop);
			} else {
				graphics->DrawTextInRect(tool->beginnerDisabledDescription.Buffer(), text,
				    kToolWndWrap, kToolWndAlignTop);
			}
			graphics->ResetClip();
		}
		graphics->EndDraw();
	}
	if (tool == current) {
		if (std::strcmp(GetUILocale(), "JA") != 0 && fVideoButton != nullptr) {
			if (fVideoButton->Parent() != this)
				AddChild(fVideoButton.get());
			fVideoButton->Redraw(false);
		}
	} else if (VideoButtonShown()) {
		RemoveChild(fVideoButton.get());
	}
	if (fScrollBar != nullptr)
		fScrollBar->Redraw(false);
	if (update)
		UpdateScreen();
}

void ToolWnd::_MeasureDescription()
{
	if (_FitDescriptionScrollBar()) {
		Draw();
		UpdateScreen();
	}
	_DrawDescription(kCurrentToolDescription, true);
}

bool ToolWnd::_FitDescriptionScrollBar()
{
	VD_Rect text = DescriptionRect();
	text.Inset(4, 4);
	VD_Font* font = CurrentRegularFont;
	ToolScript* tool = _CurrentTool();
	const bool canDraw = GetPixelBuffer() != nullptr;
	// Measured again at the first drawing when the panel cannot draw yet (the window opens it
	// before it docks it): a stray scroll bar would stay until the next tool command.
	fMeasureAtDraw = tool != nullptr && !canDraw;
	int32_t height = 0;
	if (font != nullptr) {
		if (tool == nullptr || !canDraw)
			height = 1000;
		else
			height = font->WrappedHeight(tool->beginnerDescription.Buffer(), text.Width());
	}
	if (height > text.Height()) {
		const VD_Rect area = DescriptionRect();
		if (fScrollBar == nullptr) {
			fScrollBar = new VD_ScrollBar(
			    area.Height(), true, kDescriptionScrolled, kToolWndFollowLeftTop);
			fScrollBar->MoveTo(area.right - GetScrollBarThickness() + 1, area.top);
			AddChild(fScrollBar);
		}
		const int32_t line = font != nullptr ? font->Height() : 0;
		fScrollBar->SetRange(0, height - area.Height() + line + 32, false);
		fScrollBar->SetValue(0, false, true);
		return true;
	}
	if (fScrollBar != nullptr) {
		_RemoveScrollBar();
		return true;
	}
	return false;
}

void ToolWnd::_RemoveScrollBar()
{
	if (fScrollBar == nullptr)
		return;
	RemoveChild(fScrollBar);
	delete fScrollBar;
	fScrollBar = nullptr;
}

// #pragma mark - Video

void ToolWnd::SetWebPageOpener(WebPageOpener opener)
{
	ToolWndOpener() = opener != nullptr ? opener : &ToolWndOpenProductPage;
}

const char* ToolWnd::TutorialId(const char* scriptName)
{
	for (const ToolWndTutorial& row : kToolWndTutorials) {
		if (scriptName != nullptr && std::strcmp(row.scriptName, scriptName) == 0)
			return row.id;
	}
	return "";
}

void ToolWnd::_OpenVideo()
{
	const ToolScript* tool = _CurrentTool();
	if (tool == nullptr)
		return;
	ToolWndOpener()("video", TutorialId(tool->name.Buffer()));
}
