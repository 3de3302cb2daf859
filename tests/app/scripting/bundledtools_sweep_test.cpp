// Every callback of every bundled tool, called the way the program calls them, with no
// document, with a locked layer and with a layer of each kind: the tools must stay quiet.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/mesh3d/mesh3dlayer.h"
#include "lib_kovo/note/notelayer.h"
#include "lib_kovo/particles/particlelayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/kovoview_binding.h"
#include "mainlayer/kovoview_scripting.h"
#include "scripting/keyevent.h"
#include "scripting/mouseevent.h"
#include "scripting/interface/scriptinterface.h"
#include "scripting/scriptprefs.h"
#include "scripting/toolscript.h"
#include "scripting/interface/tracingview.h"
#include "scripting_test_util.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_guibase/views/vd_layoutview.h"

namespace {

// The document a sweep runs on: null for none, else a 400 x 300 document whose current layer
// is of one kind, with a little content where the kind has any.
struct SweepDocument {
	const char* name;
	std::function<std::unique_ptr<KovoDoc>()> make;
};

std::unique_ptr<KovoDoc> DocumentWith(std::unique_ptr<KovoLayer> owned, bool locked = false)
{
	auto document = std::make_unique<KovoDoc>();
	document->SetDimensions(400, 300);
	KovoLayer* layer = owned.get();
	(void)document->AddLayer(std::move(owned));
	layer->SetLocked(locked);
	document->SetCurrentLayer(layer);
	document->Refresh(0, false, true);
	return document;
}

std::unique_ptr<KovoLayer> VectorWithCurve()
{
	auto layer = std::make_unique<MeshLayer>();
	K_Mesh& mesh = *layer->Mesh();
	mesh.AddLonePoint(VD_Vector2(-0.2f, 0.0f), 0);
	mesh.AppendPoint(VD_Vector2(0.0f, 0.1f), 0);
	mesh.AppendPoint(VD_Vector2(0.2f, 0.0f), 0);
	mesh.SelectAll();
	return layer;
}

std::unique_ptr<KovoLayer> BonesWithOne()
{
	auto layer = std::make_unique<BoneLayer>();
	K_Bone* bone = layer->Skeleton()->AddBone(0);
	bone->fLength = 0.3f;
	bone->fSelected = true;
	layer->Skeleton()->UpdateBoneMatrix(-1);
	return layer;
}

std::vector<SweepDocument> SweepDocuments()
{
	return {
	    {"no document", [] { return std::unique_ptr<KovoDoc>(); }},
	    {"locked vector", [] { return DocumentWith(VectorWithCurve(), true); }},
	    {"locked bones", [] { return DocumentWith(BonesWithOne(), true); }},
	    {"vector", [] { return DocumentWith(VectorWithCurve()); }},
	    {"empty vector", [] { return DocumentWith(std::make_unique<MeshLayer>()); }},
	    {"bones", [] { return DocumentWith(BonesWithOne()); }},
	    {"vector in bones",
	        [] {
		        auto bones = BonesWithOne();
		        auto* group = static_cast<BoneLayer*>(bones.get());
		        auto vector = VectorWithCurve();
		        KovoLayer* inner = vector.get();
		        (void)group->AddLayer(std::move(vector), true);
		        auto document = DocumentWith(std::move(bones));
		        document->SetCurrentLayer(inner);
		        return document;
	        }},
	    {"image", [] { return DocumentWith(std::make_unique<ImageLayer>()); }},
	    {"group", [] { return DocumentWith(std::make_unique<GroupLayer>()); }},
	    {"switch", [] { return DocumentWith(std::make_unique<SwitchLayer>()); }},
	    {"particles", [] { return DocumentWith(std::make_unique<ParticleLayer>()); }},
	    {"note", [] { return DocumentWith(std::make_unique<NoteLayer>()); }},
	    {"3D", [] { return DocumentWith(std::make_unique<Mesh3DLayer>()); }},
	    {"audio", [] { return DocumentWith(std::make_unique<AudioLayer>()); }},
	};
}

class BundledToolSweep : public ::testing::Test {
protected:
	BundledToolSweep()
	{
		RegisterKovoViewBinding();
		RegisterKovoViewScripting();
		// The engine opened before the registrations: a fresh one sees them.
		bed.manager = std::make_unique<ScriptManager>();
		bed.host.applicationScripts = std::string(KOVO_SHIPPED_RESOURCES) + "/Support/Scripts";
		KovoModelState::Instance().zoomBox = false;
		bed.manager->LoadScripts();
	}
	~BundledToolSweep() override { SetTracingViewHook(nullptr); }

	// Every callback once, a drag with a redraw between its moves, keys, the options bar and
	// the preferences.
	void Sweep(ToolScript& tool, KovoDoc* document)
	{
		std::unique_ptr<KovoView> view;
		if (document != nullptr) {
			view = std::make_unique<KovoView>(VD_Rect(0, 0, 399, 299), document, 15, false);
			view->ResetView(2);
			view->SetTool(&tool);
		}
		auto si = [&] { return std::make_unique<ScriptInterface>(document, view.get()); };
		(void)tool.IsEnabled(*si());
		(void)tool.IsRelevant(*si());
		(void)tool.IsBeginnerScript();
		(void)tool.SupportsGPUMode(*si());
		(void)tool.HideConstructionCurves(*si());
		tool.Description();

		VD_LayoutView layout(0, 4, VD_Point(2, 2), VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
		tool.DoLayout(*si(), &layout);
		tool.UpdateWidgets(*si());
		for (int32_t code = -40000; code < -39980; code++)
			tool.HandleMessage(*si(), view.get(), code);

		MouseEvent event;
		event.view = view.get();
		const VD_Vector2 path[] = {{0.0f, 0.0f}, {0.05f, 0.02f}, {0.1f, 0.1f}, {0.15f, 0.1f}};
		for (bool shift : {false, true}) {
			event.shiftKey = shift;
			event.altKey = shift;
			for (size_t i = 0; i < std::size(path); i++) {
				event.vec = path[i];
				event.drawingVec = path[i];
				event.pt.Set(200 + int32_t(path[i].x * 150.0f), 150 - int32_t(path[i].y * 150.0f));
				if (i == 0) {
					event.startVec = event.vec;
					event.drawingStartVec = event.vec;
					event.startPt = event.pt;
					tool.OnMouseDown(*si(), event);
				} else if (i + 1 < std::size(path)) {
					tool.OnMouseMoved(*si(), event);
					if (view != nullptr)
						view->DrawDocument();
				} else {
					tool.OnMouseUp(*si(), event);
				}
			}
		}
		if (view != nullptr)
			view->DrawDocument();
		KeyEvent key;
		key.view = view.get();
		for (const char* text : {"a", "\x1b", "\x7f"}) {
			key.SetKey(text);
			key.keyCode = static_cast<unsigned char>(text[0]);
			tool.OnKeyDown(*si(), key);
		}
		tool.Run(*si());
		VD_Message stored;
		ScriptPrefs prefs(&stored);
		tool.SavePrefs(prefs);
		tool.ResetPrefs();
		tool.LoadPrefs(prefs);
		if (view != nullptr)
			view->SetTool(nullptr);
	}

	ScriptingTestBed bed;
};

TEST_F(BundledToolSweep, NoCallbackRaisesAScriptError)
{
	ASSERT_FALSE(DejaVuSansFace().empty());
	ASSERT_FALSE(bed.manager->ToolScripts().empty());
	for (const SweepDocument& kind : SweepDocuments()) {
		for (const auto& tool : bed.manager->ToolScripts()) {
			if (tool->isSpacer)
				continue;
			const size_t before = bed.console.Texts().size();
			std::unique_ptr<KovoDoc> document = kind.make();
			Sweep(*tool, document.get());
			const std::vector<std::string> lines = bed.console.Texts();
			for (size_t i = before; i < lines.size(); i++)
				ADD_FAILURE() << tool->tableName.Buffer() << " on " << kind.name << ": " << lines[i];
		}
	}
}

// The feedback a tool draws lands where the drag is: the shape tool's outline runs along the
// dragged box in the view.
TEST_F(BundledToolSweep, FeedbackIsDrawnWhereTheDragIs)
{
	std::unique_ptr<KovoDoc> document = DocumentWith(std::make_unique<MeshLayer>());
	KovoView view(VD_Rect(0, 0, 399, 299), document.get(), 15, false);
	view.ResetView(2);
	ToolScript* tool = bed.manager->FindToolScript("VD_Shape");
	ASSERT_NE(tool, nullptr);
	view.SetTool(tool);
	view.DrawDocument();
	auto pixel = [&view](int32_t x, int32_t y) {
		const VD_PixelBuffer& image = *view.CurrentImage();
		const uint8_t* p = image.data + y * image.rowBytes + x * 4;
		return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
	};
	// The view fits the document's frame with a margin: 270 pixels for its two units, so (0.5, 0)
	// is at (267, 150).
	const uint32_t plain = pixel(267, 150);
	const uint32_t inside = pixel(240, 150);
	MouseEvent event;
	event.view = &view;
	event.drawingVec = VD_Vector2(-0.5f, -0.5f);
	event.vec = event.drawingVec;
	{
		ScriptInterface si(document.get(), &view);
		tool->OnMouseDown(si, event);
	}
	event.drawingVec = VD_Vector2(0.5f, 0.5f);
	event.vec = event.drawingVec;
	{
		ScriptInterface si(document.get(), &view);
		tool->OnMouseMoved(si, event);
	}
	view.DrawDocument();
	bool onEdge = false;
	for (int32_t x = 265; x <= 269; x++)
		onEdge = onEdge || pixel(x, 150) != plain;
	EXPECT_TRUE(onEdge) << "the outline's right side";
	EXPECT_EQ(pixel(240, 150), inside) << "the inside is left alone while dragging";
	{
		ScriptInterface si(document.get(), &view);
		tool->OnMouseUp(si, event);
	}
	view.SetTool(nullptr);
	for (const std::string& line : bed.console.Texts())
		ADD_FAILURE() << line;
}

} // namespace
