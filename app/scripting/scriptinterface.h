#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class KovoDoc;
class KovoLayer;
class KovoView;
class VD_DirIterator;
class AnimBool;
class AnimChannel;
class AnimColor;
class AnimString;
class AnimVal;
class AnimVec2;
class AnimVec3;
class AudioLayer;
class BoneLayer;
class GroupLayer;
class ImageLayer;
class K_Mesh;
class K_Mesh3D;
class K_Shape;
class K_Skeleton;
class K_Style;
class Mesh3DLayer;
class MeshLayer;
class NoteLayer;
class ParticleLayer;
class SwitchLayer;
class VD_Graphics;
class VD_Vector2;
class VD_Vector3;
struct InsertTextParams;
struct rgb_color;

// The snapshot handed to every script call: where the user works (document, current layer and
// the layer drawing goes to, frames in document and layer time, view, grid). Built by the
// caller for one call and destroyed when the call returns; scripts that kept it find it
// invalid afterwards. An interface built off the interface thread refuses the members that
// reach windows, alerts and panels.
class ScriptInterface {
public:
	// The document must not be null; the view may be.
	ScriptInterface(KovoDoc* document, KovoView* view);
	~ScriptInterface();
	ScriptInterface(const ScriptInterface&) = delete;
	ScriptInterface& operator=(const ScriptInterface&) = delete;

	// Whether the layer exists and is locked. With warn, a locked layer shows the locked-object
	// alert the first time and beeps when the same layer is tried again; a layer that is not
	// locked makes the next warning show the alert again. Warnings need the interface thread.
	static bool CheckIfLocked(KovoLayer* layer, bool warn);
	// Forgets the layer CheckIfLocked last warned about.
	static void ForgetLockedWarning();

	// Whether the interface was built on the interface thread.
	bool OnInterfaceThread() const { return fOnInterfaceThread; }

	// Counters of the vector drawing layer's mesh and of the layer's skeleton, each cached until
	// a recount (recount drops the cache first).
	int32_t CountPoints();
	int32_t CountSelectedPoints(bool recount = false);
	int32_t CountCurves();
	int32_t CountSelectedCurves(bool recount = false);
	int32_t CountEdges();
	int32_t CountSelectedEdges(bool recount = false);
	int32_t CountShapes();
	int32_t CountSelectedShapes(bool recount = false);
	int32_t CountFilledShapes();
	int32_t CountSelectedFilledShapes();
	int32_t CountBones();
	int32_t CountSelectedBones(bool recount = false);
	// The layer or channel as its own kind, null when it is of another kind.
	static MeshLayer* LayerAsVector(KovoLayer* layer);
	static ImageLayer* LayerAsImage(KovoLayer* layer);
	static GroupLayer* LayerAsGroup(KovoLayer* layer);
	static BoneLayer* LayerAsBone(KovoLayer* layer);
	static SwitchLayer* LayerAsSwitch(KovoLayer* layer);
	static ParticleLayer* LayerAsParticle(KovoLayer* layer);
	static Mesh3DLayer* LayerAs3D(KovoLayer* layer);
	// Audio layers, and image layers whose movie has sound.
	static AudioLayer* LayerAsAudio(KovoLayer* layer);
	static NoteLayer* LayerAsNote(KovoLayer* layer);
	static AnimVal* ChannelAsAnimVal(AnimChannel* channel);
	static AnimVec2* ChannelAsAnimVec2(AnimChannel* channel);
	static AnimColor* ChannelAsAnimColor(AnimChannel* channel);
	static AnimBool* ChannelAsAnimBool(AnimChannel* channel);
	static AnimString* ChannelAsAnimString(AnimChannel* channel);
	static AnimVec3* ChannelAsAnimVec3(AnimChannel* channel);
	K_Mesh* Mesh() const;
	K_Mesh* DrawingMesh() const;
	K_Mesh3D* Mesh3D() const;
	K_Skeleton* Skeleton() const;
	K_Skeleton* ParentSkeleton() const;
	K_Shape* SelectedShape() const;
	int32_t CountAudioLayers();
	AudioLayer* GetAudioLayer(int32_t index) const;
	float DocToPixel(float value) const;
	float PixelToDoc(float pixels) const;
	// Onto the grid of spacing gridSize in the document's grid style; no snapping without a
	// usable spacing.
	void SnapToGrid(VD_Vector2& point) const;
	static VD_Vector3 NoiseVector(const VD_Vector3& point, float amplitude, float frequency);
	bool DisableDrawingTools() const;

	// The style new shapes get: the style panel's new-shape properties and edit style.
	static K_Shape* NewShapeProperties();
	K_Style* CurrentEditStyle() const;
	rgb_color NewShapeFillColor() const;
	rgb_color NewShapeLineColor() const;
	float NewShapeLineWidth() const;
	void SetNewShapeLineWidth(float width);
	void PushStyleProperties(K_Shape* shape);
	void PickStyleProperties(K_Shape* shape);

	// A shape from the selected edges of the drawing layer's mesh; its index or -1.
	int32_t CreateShape(bool filled, bool behindOutlines = false, int32_t frame = -1000000,
	    bool redraw = true, bool matchUnfilled = false, bool keepFill = false,
	    bool keepLine = false);
	// Fills the outline of the mesh's shape into the graphics.
	static void DrawShape(VD_Graphics* graphics, K_Mesh* mesh, int32_t shape);
	void DeselectShapes();
	// Text as shapes in the drawing layer's mesh, from the arguments or from a record.
	void InsertText(const char* text, const char* fontName, bool fill = false, bool stroke = false,
	    bool oneFill = false, bool justify = false, int32_t lineOffset = 0);
	void InsertText(const InsertTextParams* params, int32_t lineOffset);


	int32_t frame = 0;
	int32_t drawingFrame = 0;
	int32_t layerFrame = 0;
	int32_t drawingLayerFrame = 0;
	KovoDoc* document = nullptr;
	KovoLayer* layer = nullptr;
	KovoLayer* drawingLayer = nullptr;
	KovoView* view = nullptr;
	bool gridOn = false;
	float gridSize = 0.0f;
	// Caches of the counting functions; -1 = not counted yet.
	int32_t cachedPointCount = -1;
	int32_t cachedSelectedPointCount = -1;
	int32_t cachedCurveCount = -1;
	int32_t cachedSelectedCurveCount = -1;
	int32_t cachedEdgeCount = -1;
	int32_t cachedSelectedEdgeCount = -1;
	int32_t cachedShapeCount = -1;
	int32_t cachedSelectedShapeCount = -1;
	int32_t cachedBoneCount = -1;
	int32_t cachedSelectedBoneCount = -1;
	// The document's sound layers, filled on first use; not owned.
	std::vector<KovoLayer*> audioLayers;
	// The folder listing a script began; null when none is open.
	std::unique_ptr<VD_DirIterator> fileListing;

private:
	bool fOnInterfaceThread = false;
};
