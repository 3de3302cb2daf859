// Word-balloon types from the "Word Balloons" folders with their display names, and the pose
// sliders of the chosen balloon: the one-frame actions of its document's first layer.
#include "dialogs/text/textoptionsview.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_base/foundation/vd_encoding.h"
#include "vd_base/foundation/vd_folderlistiterator.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_lua/lua/vd_console.h"
#include "vd_widgets/controls/vd_slider.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/scrolling/vd_scrollingview.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr char kBalloonDocumentType[] = "application/x-vnd.vd_kovodoc";
constexpr char kBalloonStylesFile[] = "Styles.txt";
// A names file is a few lines per balloon; anything larger is not one.
constexpr long kBalloonStylesMaxBytes = 4L * 1024 * 1024;
constexpr int32_t kBalloonPoseSliderLength = 130;
constexpr int32_t kBalloonPoseFieldWidth = 36;
constexpr int32_t kBalloonPoseMax = 100;

// The stored pose names and the keys of their display texts.
constexpr const char* kBalloonPoseTexts[][2] = {
    {"No Tail", "/Dialogs/InsertText/PoseNoTail=No Tail"},
    {"Standard In Medium", "/Dialogs/InsertText/PoseStandardInMedium=Standard In Medium"},
    {"Standard In Extra Short",
        "/Dialogs/InsertText/PoseStandardInExtraShort=Standard In Extra Short"},
    {"Standard In Extra Long", "/Dialogs/InsertText/PoseStandardInExtraLong=Standard In Extra Long"},
    {"Standard Thick", "/Dialogs/InsertText/PoseStandardThick=Standard Thick"},
    {"Standard Out", "/Dialogs/InsertText/PoseStandardOut=Standard Out"},
    {"Standard Out Short", "/Dialogs/InsertText/PoseStandardOutShort=Standard Out Short"},
    {"Standard In Medium 02", "/Dialogs/InsertText/PoseStandardInMedium02=Standard In Medium 02"},
    {"Standard Out Medium", "/Dialogs/InsertText/PoseStandardOutMedium=Standard Out Medium"},
    {"Standard Out Thick", "/Dialogs/InsertText/PoseStandardOutThick=Standard Out Thick"},
    {"Standard Out Extra Long",
        "/Dialogs/InsertText/PoseStandardOutExtraLong=Standard Out Extra Long"},
    {"Standard Side Medium", "/Dialogs/InsertText/PoseStandardSideMedium=Standard Side Medium"},
    {"Straight", "/Dialogs/InsertText/PoseStraight=Straight"},
    {"Straight Out Long", "/Dialogs/InsertText/PoseStraightOutLong=Straight Out Long"},
    {"Straight Side Medium", "/Dialogs/InsertText/PoseStraightSideMedium=Straight Side Medium"},
    {"Straight Side Long", "/Dialogs/InsertText/PoseStraightSideLong=Straight Side Long"},
    {"Straight In", "/Dialogs/InsertText/PoseStraightIn=Straight In"},
    {"Straight In Long", "/Dialogs/InsertText/PoseStraightInLong=Straight In Long"},
    {"Middle Medium", "/Dialogs/InsertText/PoseMiddleMedium=Middle Medium"},
    {"Middle Long", "/Dialogs/InsertText/PoseMiddleLong=Middle Long"},
    {"Middle In long", "/Dialogs/InsertText/PoseMiddleInLong=Middle In Long"},
    {"Middle Out Long", "/Dialogs/InsertText/PoseMiddleOutLong=Middle Out Long"},
    {"Midddle In Short", "/Dialogs/InsertText/PoseMiddleInShort=Middle In Short"},
    {"Middle Out Short", "/Dialogs/InsertText/PoseMiddleOutShort=Middle Out Short"},
    {"Hook In", "/Dialogs/InsertText/PoseHookIn=Hook In"},
    {"Wavy Out Medium", "/Dialogs/InsertText/PoseWavyOutMedium=Wavy Out Medium"},
    {"Wavy Out Long", "/Dialogs/InsertText/PoseWavyOutLong=Wavy Out Long"},
    {"Wavy Out Extra Long", "/Dialogs/InsertText/PoseWavyOutExtraLong=Wavy Out Extra Long"},
    {"Wavy Side Long", "/Dialogs/InsertText/PoseWavySideLong=Wavy Side Long"},
};

// The whole file; false when it is missing, unreadable or too large.
bool BalloonReadWhole(const VD_Path& path, std::string& bytes)
{
	// A FIFO or device in the file's place would block the open or never end.
	FILE* file = OpenRegularFileForReading(path.Buffer());
	if (file == nullptr)
		return false;
	bool ok = std::fseek(file, 0, SEEK_END) == 0;
	const long size = ok ? std::ftell(file) : -1;
	ok = ok && size >= 0 && size <= kBalloonStylesMaxBytes && std::fseek(file, 0, SEEK_SET) == 0;
	if (ok) {
		bytes.resize(size_t(size));
		ok = size == 0 || std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
	}
	std::fclose(file);
	return ok;
}

} // namespace

std::vector<std::pair<VD_String, VD_String>> ReadBalloonStyleNames(const VD_Path& path)
{
	std::vector<std::pair<VD_String, VD_String>> pairs;
	std::string bytes;
	if (path.IsEmpty() || !BalloonReadWhole(path, bytes))
		return pairs;
	size_t start = 0;
	while (start < bytes.size()) {
		size_t end = bytes.find_first_of("\r\n", start);
		if (end == std::string::npos)
			end = bytes.size();
		const std::string line = bytes.substr(start, end - start);
		// CR, LF or both end a line.
		start = end;
		if (start < bytes.size() && bytes[start] == '\r')
			start++;
		if (start < bytes.size() && bytes[start] == '\n')
			start++;
		if (line.empty() || line[0] == '#')
			continue;
		const size_t equals = line.find('=');
		if (equals == std::string::npos || equals == 0 || equals + 1 >= line.size())
			continue;
		pairs.emplace_back(
		    VD_String(line.substr(0, equals).c_str()), VD_String(line.substr(equals + 1).c_str()));
	}
	return pairs;
}

std::vector<BalloonStyleEntry> BuildBalloonStyleList()
{
	std::vector<BalloonStyleEntry> list;
	std::vector<std::pair<VD_String, VD_String>> pending;
	VD_FolderListIterator entries(false);
	for (const VD_Path& folder : {WordBalloonsFolder(true, false), WordBalloonsFolder(false, false)}) {
		if (folder.IsEmpty())
			continue;
		entries.AddFolder(folder.Buffer());
		VD_Path names = folder;
		names.Append(kBalloonStylesFile);
		for (auto& pair : ReadBalloonStyleNames(names))
			pending.push_back(std::move(pair));
	}
	while (const char* entry = entries.Next()) {
		if (int32_t(list.size()) >= TextOptionsView::kMaxBalloonStyles)
			break;
		const VD_Path path(entry);
		if (!(path.MimeType() == kBalloonDocumentType))
			continue;
		BalloonStyleEntry made;
		made.path = path;
		made.displayName = path.NameWithoutExtension();
		auto named = std::find_if(pending.begin(), pending.end(),
		    [&](const auto& pair) { return pair.first == made.displayName; });
		if (named != pending.end()) {
			made.displayName = named->second;
			pending.erase(named);
		}
		list.push_back(std::move(made));
	}
	return list;
}

void TextOptionsView::BuildPoseControls()
{
	if (fPosePanel != nullptr) {
		fPoseScroller->RemoveDocumentView();
		delete fPosePanel;
		fPosePanel = nullptr;
	}
	fPoseNames.clear();
	fPoseSliders.clear();
	fPoseFields.clear();

	const VD_String& style = KovoModelState::Instance().insertText.BalloonStyle;
	const VD_Path path = style.IsEmpty() ? VD_Path() : FindWordBalloonFile(style.Buffer());
	std::unique_ptr<KovoDoc> balloon;
	if (!path.IsEmpty() && path.MimeType() == kBalloonDocumentType) {
		balloon = KovoDoc::CreateFromFile(path.Buffer());
		if (balloon != nullptr && balloon->LoadFailed())
			balloon.reset();
	}
	if (balloon != nullptr && balloon->CountLayers() < 1) {
		ConsolePrintError("KovoDoc:Layer - out of range");
		balloon.reset();
	}
	KovoLayer* layer = balloon != nullptr ? balloon->Layer(0) : nullptr;
	if (layer != nullptr && layer->CountActions() > 0) {
		const int32_t h = StandardWidgetHeight();
		fPosePanel = new VD_LayoutView(1, 8, VD_Point(8, 8), FOLLOW_LEFT | FOLLOW_TOP);
		const VD_String fileName = path.FileName();
		const int32_t count = std::min(layer->CountActions(), kMaxPoses);
		for (int32_t i = 0; i < count; i++) {
			const char* name = layer->ActionName(i);
			if (name == nullptr)
				continue;
			if (layer->ActionDuration(name) != 1) {
				std::printf("Balloon: \"%s\": Pose \"%s\" - duration != 1! Skipping.\n",
				    fileName.Buffer(), name);
				std::fflush(stdout);
				continue;
			}
			const int32_t n = int32_t(fPoseNames.size());
			fPoseNames.emplace_back(name);
			fPosePanel->AddChild(
			    new VD_StaticText(PoseDisplayName(name).Buffer()), ALIGN_LEFT, 0);
			fPosePanel->PushH(ALIGN_CENTER, 0);
			auto* slider = new VD_Slider(kBalloonPoseSliderLength, false, false,
			    kFirstPoseSlider + n, FOLLOW_LEFT | FOLLOW_TOP);
			slider->SetSize(kBalloonPoseSliderLength, h);
			slider->SetRange(0, kBalloonPoseMax, false);
			slider->SetValue(0, false, false);
			fPosePanel->AddChild(slider, ALIGN_CENTER, 0);
			auto* field = new VD_TextControl(kBalloonPoseFieldWidth, "0", kFirstPoseField + n, FIELD_INT);
			fPosePanel->AddChild(field, ALIGN_CENTER, 0);
			fPosePanel->AddChild(new VD_StaticText("%"), ALIGN_CENTER, 0);
			fPosePanel->Pop();
			fPosePanel->AddPadding(2);
			fPoseSliders.push_back(slider);
			fPoseFields.push_back(field);
		}
		fPosePanel->Layout();
		const VD_Point size = fPosePanel->PreferredSize();
		fPosePanel->SetSize(size.x, size.y);
		fPosePanel->Layout();
		fPoseScroller->SetDocumentView(fPosePanel, false);
	}
	fPoseScroller->UpdateScrollBars();
	fPoseScroller->Layout();
	fPoseScroller->Redraw(fPoseScroller->GetWnd() != nullptr);
}

VD_String TextOptionsView::PosesText() const
{
	VD_String text;
	char number[16];
	for (size_t i = 0; i < fPoseNames.size(); i++) {
		text.Append(fPoseNames[i].Buffer());
		std::snprintf(number, sizeof(number), "\t%i\t", fPoseSliders[i]->Value());
		text.Append(number);
	}
	return text;
}

void TextOptionsView::SyncPoseValues(bool store)
{
	InsertTextParams& settings = KovoModelState::Instance().insertText;
	if (store) {
		settings.BalloonPoses = PosesText();
		return;
	}
	for (size_t i = 0; i < fPoseNames.size(); i++) {
		const int32_t value
		    = FindTabbedNumber(fPoseNames[i].Buffer(), settings.BalloonPoses.Buffer());
		fPoseSliders[i]->SetValue(value, true, false);
		fPoseFields[i]->SetValue(fPoseSliders[i]->Value(), true, false);
	}
}

VD_String TextOptionsView::PoseDisplayName(const char* name)
{
	if (fPoseDisplayNames == nullptr) {
		fPoseDisplayNames = std::make_unique<VD_Message>();
		for (const auto& row : kBalloonPoseTexts)
			fPoseDisplayNames->Set(row[0], Localize(row[1]));
	}
	VD_String shown;
	if (name != nullptr && fPoseDisplayNames->FindString(name, shown))
		return shown;
	return VD_String(name != nullptr ? name : "");
}

void TextOptionsView::_BalloonTypeChosen(int32_t index)
{
	InsertTextParams& settings = KovoModelState::Instance().insertText;
	const VD_String before = settings.BalloonStyle;
	UpdateEnabledStates();
	UpdateValues(true);
	const bool same = index >= 0 && !before.IsEmpty() && settings.BalloonStyle == before;
	if (!same) {
		BuildPoseControls();
		SyncPoseValues(true);
	}
	UpdatePreview();
}

void TextOptionsView::_PoseSliderMoved(int32_t index)
{
	if (index < 0 || index >= int32_t(fPoseSliders.size()))
		return;
	fPoseFields[size_t(index)]->SetValue(fPoseSliders[size_t(index)]->Value(), true, false);
	SyncPoseValues(true);
	UpdatePreview();
}

void TextOptionsView::_PoseFieldTyped(int32_t index)
{
	if (index < 0 || index >= int32_t(fPoseFields.size()))
		return;
	VD_TextControl* field = fPoseFields[size_t(index)];
	const int32_t typed = field->IntValue();
	const int32_t clamped = std::clamp(typed, 0, kBalloonPoseMax);
	if (clamped != typed)
		field->SetValue(clamped, true, false);
	fPoseSliders[size_t(index)]->SetValue(clamped, true, false);
	UpdatePreview();
}
