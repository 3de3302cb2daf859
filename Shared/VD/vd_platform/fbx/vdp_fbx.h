#pragma once

// A small FBX scene model standing in for the vendor SDK: the objects, properties, connections
// and animation curves that the exporters build, saved by FbxWriteAscii as FBX 7.4 ASCII.
// The scene owns every object; objects point at each other without owning.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vdp {

class FbxScene;
class FbxNode;
class FbxAnimLayer;
class FbxAnimCurve;
class FbxAnimCurveNode;

using FbxDouble3 = std::array<double, 3>;
using FbxDouble4 = std::array<double, 4>;

// Column-major 4x4 transform acting on column vectors; translation in elements 12 to 14.
struct FbxAMatrix {
	std::array<double, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

	FbxAMatrix operator*(const FbxAMatrix& other) const;
	FbxDouble4 Apply(const FbxDouble4& point) const;
	FbxDouble3 Translation() const { return {m[12], m[13], m[14]}; }
	static FbxAMatrix Translate(const FbxDouble3& t);
	static FbxAMatrix Scale(const FbxDouble3& s);
	// Euler angles in degrees, applied X first, then Y, then Z.
	static FbxAMatrix RotateXYZ(const FbxDouble3& degrees);
};

// Time in the file's ticks (46186158000 a second).
class FbxTime {
public:
	static constexpr int64_t kTicksPerSecond = 46186158000LL;
	// The time that stands for "no animation": static values.
	static constexpr int64_t kInfinite = INT64_MAX;

	FbxTime() = default;
	explicit FbxTime(int64_t ticks) : fTicks(ticks) {}
	void SetSecondDouble(double seconds);
	double GetSecondDouble() const;
	int64_t Get() const { return fTicks; }
	static FbxTime Infinite() { return FbxTime(kInfinite); }

private:
	int64_t fTicks = 0;
};

class FbxObject {
public:
	virtual ~FbxObject();
	FbxObject(const FbxObject&) = delete;
	FbxObject& operator=(const FbxObject&) = delete;

	// The object kind in the file ("Model", "Geometry", ...) and its subclass text.
	virtual const char* FileClass() const = 0;
	virtual const char* FileSubClass() const { return ""; }

	int64_t UniqueID() const { return fID; }
	const std::string& GetName() const { return fName; }
	FbxScene* GetScene() const { return fScene; }

	// A user-defined text property written with the object's properties.
	void AddUserProperty(const char* name, const char* value);
	const std::vector<std::pair<std::string, std::string>>& UserProperties() const
	{
		return fUserProperties;
	}
	// A user-defined boolean property.
	void AddUserBoolProperty(const char* name, bool value);
	const std::vector<std::pair<std::string, bool>>& UserBoolProperties() const
	{
		return fUserBoolProperties;
	}

	// Connects source to this object (through a property of this object when one is named).
	void ConnectSrcObject(FbxObject* source, const char* property = nullptr);
	// Removes the object and its connections from the scene and deletes it.
	void Destroy();

protected:
	// The scene takes ownership of every object as it is made (the Create functions hand out
	// borrowed pointers); the scene itself passes null.
	FbxObject(FbxScene* scene, const char* name);
	void _SetScene(FbxScene* scene) { fScene = scene; }
	void _SetID(int64_t id) { fID = id; }

private:
	FbxScene* fScene;
	int64_t fID;
	std::string fName;
	std::vector<std::pair<std::string, std::string>> fUserProperties;
	std::vector<std::pair<std::string, bool>> fUserBoolProperties;
};

// An animatable property of an object: a named value with up to three components.
class FbxProperty {
public:
	FbxProperty(FbxObject* owner, const char* name, double* values, int32_t count)
	    : fOwner(owner), fName(name), fValues(values), fCount(count)
	{
	}
	const char* Name() const { return fName; }
	FbxObject* Owner() const { return fOwner; }
	int32_t ComponentCount() const { return fCount; }
	double Component(int32_t i) const { return fValues[i]; }
	void Set(double x) { fValues[0] = x; }
	void Set(const FbxDouble3& v);
	FbxDouble3 Get() const;

	// The curve node of this property on the layer; created on demand when create is set.
	FbxAnimCurveNode* GetCurveNode(FbxAnimLayer* layer, bool create);
	// The curve of a component ("X", "Y", "Z", or null for a single value) on the layer.
	FbxAnimCurve* GetCurve(FbxAnimLayer* layer, const char* component, bool create);

private:
	FbxObject* fOwner;
	const char* fName;
	double* fValues;
	int32_t fCount;
};

class FbxNodeAttribute : public FbxObject {
public:
	enum EType { eUnknown = 0, eNull = 1, eMarker = 2, eSkeleton = 3, eMesh = 4, eNurbs = 5,
		ePatch = 6, eCamera = 7 };
	virtual EType GetAttributeType() const = 0;

protected:
	using FbxObject::FbxObject;
};

// A bone of a skeleton, attached to the node that places it.
class FbxSkeleton : public FbxNodeAttribute {
public:
	enum ESkeletonType { eRoot = 0, eLimb = 1, eLimbNode = 2, eEffector = 3 };

	static FbxSkeleton* Create(FbxScene* scene, const char* name);
	const char* FileClass() const override { return "NodeAttribute"; }
	const char* FileSubClass() const override;
	FbxNodeAttribute::EType GetAttributeType() const override { return FbxNodeAttribute::eSkeleton; }

	void SetSkeletonType(ESkeletonType type) { fType = type; }
	ESkeletonType GetSkeletonType() const { return fType; }
	// Components 0 to 1.
	void SetLimbNodeColor(const FbxDouble3& color)
	{
		fColor = color;
		fHasColor = true;
	}
	const FbxDouble3& GetLimbNodeColor() const { return fColor; }
	bool HasLimbNodeColor() const { return fHasColor; }

private:
	using FbxNodeAttribute::FbxNodeAttribute;

	ESkeletonType fType = eRoot;
	FbxDouble3 fColor{0.8, 0.8, 0.8};
	bool fHasColor = false;
};

// A camera, attached to the node that places it. Its field of view is animatable.
class FbxCamera : public FbxNodeAttribute {
public:
	enum EApertureMode { eHorizAndVert = 0, eHorizontal = 1, eVertical = 2, eFocalLength = 3 };
	enum EAspectRatioMode { eWindowSize = 0, eFixedRatio = 1, eFixedResolution = 2,
		eFixedWidth = 3, eFixedHeight = 4 };

	static FbxCamera* Create(FbxScene* scene, const char* name);
	const char* FileClass() const override { return "NodeAttribute"; }
	const char* FileSubClass() const override { return "Camera"; }
	EType GetAttributeType() const override { return eCamera; }

	void SetApertureMode(int32_t mode) { fApertureMode = mode; }
	int32_t GetApertureMode() const { return fApertureMode; }
	void SetFormat(int32_t format) { fFormat = format; }
	int32_t GetFormat() const { return fFormat; }
	void SetAspect(int32_t mode, double width, double height)
	{
		fAspectMode = mode;
		fAspectWidth = width;
		fAspectHeight = height;
	}
	int32_t GetAspectRatioMode() const { return fAspectMode; }
	double GetAspectWidth() const { return fAspectWidth; }
	double GetAspectHeight() const { return fAspectHeight; }
	// Degrees.
	FbxProperty FieldOfView() { return {this, "FieldOfView", &fFieldOfView, 1}; }

private:
	using FbxNodeAttribute::FbxNodeAttribute;

	int32_t fApertureMode = eVertical;
	int32_t fFormat = 0;
	int32_t fAspectMode = eWindowSize;
	double fAspectWidth = 320;
	double fAspectHeight = 200;
	double fFieldOfView = 40;
};

// The texts a scene's document information carries.
struct FbxDocumentInfo {
	std::string title;
	std::string subject;
	std::string author;
	std::string keywords;
	std::string revision;
	std::string comment;
};

class FbxSurfaceMaterial;

class FbxNode : public FbxObject {
public:
	enum EShadingMode { eHardShading = 0, eWireFrame = 1, eFlatShading = 2, eLightShading = 3,
		eTextureShading = 4, eFullShading = 5 };

	static FbxNode* Create(FbxScene* scene, const char* name);
	const char* FileClass() const override { return "Model"; }
	const char* FileSubClass() const override;

	void SetNodeAttribute(FbxNodeAttribute* attribute) { fAttribute = attribute; }
	FbxNodeAttribute* GetNodeAttribute() const { return fAttribute; }
	void SetShadingMode(EShadingMode mode) { fShadingMode = mode; }
	EShadingMode GetShadingMode() const { return fShadingMode; }
	// Moves the child from its former parent, if any, to this node.
	bool AddChild(FbxNode* child);
	FbxNode* GetParent() const { return fParent; }
	int32_t GetChildCount() const { return static_cast<int32_t>(fChildren.size()); }
	FbxNode* GetChild(int32_t i) const { return fChildren[size_t(i)]; }
	int32_t AddMaterial(FbxSurfaceMaterial* material);
	int32_t GetMaterialCount() const { return static_cast<int32_t>(fMaterials.size()); }
	FbxSurfaceMaterial* GetMaterial(int32_t i) const { return fMaterials[size_t(i)]; }

	void SetRotationPivot(const FbxDouble3& pivot) { fRotationPivot = pivot; }
	void SetScalingPivot(const FbxDouble3& pivot) { fScalingPivot = pivot; }
	const FbxDouble3& GetRotationPivot() const { return fRotationPivot; }
	const FbxDouble3& GetScalingPivot() const { return fScalingPivot; }

	FbxProperty LclTranslation() { return {this, "Lcl Translation", fTranslation.data(), 3}; }
	FbxProperty LclRotation() { return {this, "Lcl Rotation", fRotation.data(), 3}; }
	FbxProperty LclScaling() { return {this, "Lcl Scaling", fScaling.data(), 3}; }
	FbxProperty Visibility() { return {this, "Visibility", &fVisibility, 1}; }

	// Local transform from the static values: T * Rp * R * Rp^-1 * Sp * S * Sp^-1.
	FbxAMatrix EvaluateLocalTransform() const;
	// The parents' local transforms applied after this one's; the static values are used at
	// every time (the exporters evaluate at infinite time).
	FbxAMatrix EvaluateGlobalTransform(FbxTime time = FbxTime::Infinite()) const;

private:
	FbxNode(FbxScene* scene, const char* name) : FbxObject(scene, name) {}
	friend class FbxScene;

	FbxNodeAttribute* fAttribute = nullptr;
	EShadingMode fShadingMode = eHardShading;
	FbxNode* fParent = nullptr;
	std::vector<FbxNode*> fChildren;
	std::vector<FbxSurfaceMaterial*> fMaterials;
	FbxDouble3 fTranslation{0, 0, 0};
	FbxDouble3 fRotation{0, 0, 0};
	FbxDouble3 fScaling{1, 1, 1};
	FbxDouble3 fRotationPivot{0, 0, 0};
	FbxDouble3 fScalingPivot{0, 0, 0};
	double fVisibility = 1;
};

// The material indices of a mesh: one material for the whole mesh or one per polygon.
class FbxLayerElementMaterial {
public:
	enum EMappingMode { eNone = 0, eByControlPoint = 1, eByPolygonVertex = 2, eByPolygon = 3,
		eByEdge = 4, eAllSame = 5 };
	void SetMappingMode(EMappingMode mode) { fMapping = mode; }
	EMappingMode GetMappingMode() const { return fMapping; }
	std::vector<int32_t>& GetIndexArray() { return fIndices; }
	const std::vector<int32_t>& GetIndexArray() const { return fIndices; }

private:
	EMappingMode fMapping = eAllSame;
	std::vector<int32_t> fIndices;
};

// Texture coordinates of a mesh, one per control point.
class FbxLayerElementUV {
public:
	explicit FbxLayerElementUV(const char* name) : fName(name) {}
	const std::string& GetName() const { return fName; }
	std::vector<std::array<double, 2>>& GetDirectArray() { return fUV; }
	const std::vector<std::array<double, 2>>& GetDirectArray() const { return fUV; }

private:
	std::string fName;
	std::vector<std::array<double, 2>> fUV;
};

class FbxDeformer;

class FbxMesh : public FbxNodeAttribute {
public:
	static FbxMesh* Create(FbxScene* scene, const char* name);
	const char* FileClass() const override { return "Geometry"; }
	const char* FileSubClass() const override { return "Mesh"; }
	EType GetAttributeType() const override { return eMesh; }

	void InitControlPoints(int32_t count);
	FbxDouble4* GetControlPoints() { return fPoints.data(); }
	const std::vector<FbxDouble4>& ControlPoints() const { return fPoints; }
	int32_t GetControlPointsCount() const { return static_cast<int32_t>(fPoints.size()); }

	// Polygons of three vertices.
	void AddTriangle(int32_t a, int32_t b, int32_t c) { fTriangles.push_back({a, b, c}); }
	const std::vector<std::array<int32_t, 3>>& Triangles() const { return fTriangles; }
	int32_t GetPolygonCount() const { return static_cast<int32_t>(fTriangles.size()); }

	// The texture coordinates, mapped by control point; made on the first call.
	FbxLayerElementUV* CreateElementUV(const char* name);
	FbxLayerElementUV* GetElementUV() const { return fUV.get(); }
	// The material element of layer 0; made on the first call.
	FbxLayerElementMaterial* CreateElementMaterial();
	FbxLayerElementMaterial* GetElementMaterial() const { return fMaterial.get(); }

	int32_t AddDeformer(FbxDeformer* deformer);
	int32_t GetDeformerCount() const { return static_cast<int32_t>(fDeformers.size()); }
	FbxDeformer* GetDeformer(int32_t i) const { return fDeformers[size_t(i)]; }
	void RemoveDeformer(FbxDeformer* deformer);

private:
	using FbxNodeAttribute::FbxNodeAttribute;

	std::vector<FbxDouble4> fPoints;
	std::vector<std::array<int32_t, 3>> fTriangles;
	std::unique_ptr<FbxLayerElementUV> fUV;
	std::unique_ptr<FbxLayerElementMaterial> fMaterial;
	std::vector<FbxDeformer*> fDeformers;
};

class FbxSurfaceMaterial : public FbxObject {
public:
	const char* FileClass() const override { return "Material"; }
	virtual const char* ShadingModel() const = 0;

protected:
	using FbxObject::FbxObject;
};

class FbxSurfaceLambert : public FbxSurfaceMaterial {
public:
	static FbxSurfaceLambert* Create(FbxScene* scene, const char* name);
	const char* ShadingModel() const override { return "lambert"; }

	FbxProperty Emissive() { return {this, "EmissiveColor", fEmissive.data(), 3}; }
	FbxProperty Ambient() { return {this, "AmbientColor", fAmbient.data(), 3}; }
	FbxProperty AmbientFactor() { return {this, "AmbientFactor", &fAmbientFactor, 1}; }
	FbxProperty Diffuse() { return {this, "DiffuseColor", fDiffuse.data(), 3}; }
	FbxProperty DiffuseFactor() { return {this, "DiffuseFactor", &fDiffuseFactor, 1}; }
	FbxProperty TransparentColor() { return {this, "TransparentColor", fTransparent.data(), 3}; }
	FbxProperty TransparencyFactor() { return {this, "TransparencyFactor", &fTransparency, 1}; }

private:
	using FbxSurfaceMaterial::FbxSurfaceMaterial;

	FbxDouble3 fEmissive{0, 0, 0};
	FbxDouble3 fAmbient{0.2, 0.2, 0.2};
	double fAmbientFactor = 1;
	FbxDouble3 fDiffuse{0.8, 0.8, 0.8};
	double fDiffuseFactor = 1;
	FbxDouble3 fTransparent{0, 0, 0};
	double fTransparency = 0;
};

class FbxFileTexture : public FbxObject {
public:
	enum ETextureUse { eStandard = 0 };
	enum EMappingType { eNull = 0, ePlanar = 1, eSpherical = 2, eCylindrical = 3, eBox = 4,
		eFace = 5, eUV = 6 };
	enum EMaterialUse { eModelMaterial = 0, eDefaultMaterial = 1 };
	enum EAlphaSource { eNone = 0, eRGBIntensity = 1, eBlack = 2 };

	static FbxFileTexture* Create(FbxScene* scene, const char* name);
	const char* FileClass() const override { return "Texture"; }

	void SetFileName(const char* path) { fFileName = path != nullptr ? path : ""; }
	const std::string& GetFileName() const { return fFileName; }
	void SetTextureUse(ETextureUse use) { fTextureUse = use; }
	void SetMappingType(EMappingType type) { fMappingType = type; }
	void SetMaterialUse(EMaterialUse use) { fMaterialUse = use; }
	void SetSwapUV(bool swap) { fSwapUV = swap; }
	void SetTranslation(double u, double v) { fTranslation = {u, v}; }
	void SetScale(double u, double v) { fScale = {u, v}; }
	void SetRotation(double u, double v, double w) { fRotation = {u, v, w}; }
	void SetUVSet(const char* name) { fUVSet = name != nullptr ? name : ""; }
	void SetAlphaSource(EAlphaSource source) { fAlphaSource = source; }

	ETextureUse GetTextureUse() const { return fTextureUse; }
	EMappingType GetMappingType() const { return fMappingType; }
	EMaterialUse GetMaterialUse() const { return fMaterialUse; }
	bool GetSwapUV() const { return fSwapUV; }
	const std::array<double, 2>& GetTranslation() const { return fTranslation; }
	const std::array<double, 2>& GetScale() const { return fScale; }
	const FbxDouble3& GetRotation() const { return fRotation; }
	const std::string& GetUVSet() const { return fUVSet; }
	EAlphaSource GetAlphaSource() const { return fAlphaSource; }

private:
	using FbxObject::FbxObject;

	std::string fFileName;
	ETextureUse fTextureUse = eStandard;
	EMappingType fMappingType = eUV;
	EMaterialUse fMaterialUse = eModelMaterial;
	bool fSwapUV = false;
	std::array<double, 2> fTranslation{0, 0};
	std::array<double, 2> fScale{1, 1};
	FbxDouble3 fRotation{0, 0, 0};
	std::string fUVSet = "default";
	EAlphaSource fAlphaSource = eNone;
};

// A media clip: the picture file of a texture, its bytes embedded in the written file.
class FbxVideo : public FbxObject {
public:
	static FbxVideo* Create(FbxScene* scene, const char* name);
	const char* FileClass() const override { return "Video"; }
	const char* FileSubClass() const override { return "Clip"; }

	void SetFileName(const char* path) { fFileName = path != nullptr ? path : ""; }
	const std::string& GetFileName() const { return fFileName; }
	void SetContent(std::vector<uint8_t> bytes) { fContent = std::move(bytes); }
	const std::vector<uint8_t>& GetContent() const { return fContent; }

private:
	using FbxObject::FbxObject;

	std::string fFileName;
	std::vector<uint8_t> fContent;
};

// Embeds the media of every file texture of the scene: one video clip per file holding its
// bytes, connected to each texture that shows it. The count of textures whose file could not be read (those keep
// their file name alone).
int32_t FbxEmbedMedia(FbxScene& scene);

class FbxDeformer : public FbxObject {
public:
	const char* FileClass() const override { return "Deformer"; }

protected:
	using FbxObject::FbxObject;
};

class FbxCluster : public FbxDeformer {
public:
	enum ELinkMode { eNormalize = 0, eAdditive = 1, eTotalOne = 2 };

	static FbxCluster* Create(FbxScene* scene, const char* name);
	const char* FileSubClass() const override { return "Cluster"; }

	void SetLink(FbxNode* node) { fLink = node; }
	FbxNode* GetLink() const { return fLink; }
	void SetLinkMode(ELinkMode mode) { fLinkMode = mode; }
	ELinkMode GetLinkMode() const { return fLinkMode; }
	void AddControlPointIndex(int32_t index, double weight);
	const std::vector<int32_t>& Indices() const { return fIndices; }
	const std::vector<double>& Weights() const { return fWeights; }
	void SetTransformMatrix(const FbxAMatrix& matrix) { fTransform = matrix; }
	void SetTransformLinkMatrix(const FbxAMatrix& matrix) { fTransformLink = matrix; }
	const FbxAMatrix& GetTransformMatrix() const { return fTransform; }
	const FbxAMatrix& GetTransformLinkMatrix() const { return fTransformLink; }

private:
	using FbxDeformer::FbxDeformer;

	FbxNode* fLink = nullptr;
	ELinkMode fLinkMode = eNormalize;
	std::vector<int32_t> fIndices;
	std::vector<double> fWeights;
	FbxAMatrix fTransform;
	FbxAMatrix fTransformLink;
};

class FbxSkin : public FbxDeformer {
public:
	static FbxSkin* Create(FbxScene* scene, const char* name);
	const char* FileSubClass() const override { return "Skin"; }

	bool AddCluster(FbxCluster* cluster);
	int32_t GetClusterCount() const { return static_cast<int32_t>(fClusters.size()); }
	FbxCluster* GetCluster(int32_t i) const { return fClusters[size_t(i)]; }

private:
	using FbxDeformer::FbxDeformer;

	std::vector<FbxCluster*> fClusters;
};

class FbxPose : public FbxObject {
public:
	static FbxPose* Create(FbxScene* scene, const char* name);
	const char* FileClass() const override { return "Pose"; }
	const char* FileSubClass() const override { return fBindPose ? "BindPose" : "RestPose"; }

	void SetIsBindPose(bool on) { fBindPose = on; }
	bool IsBindPose() const { return fBindPose; }
	// Adds the node with its matrix (global when local is false); -1 when it is there already.
	int32_t Add(FbxNode* node, const FbxAMatrix& matrix, bool local = false);
	int32_t GetCount() const { return static_cast<int32_t>(fEntries.size()); }
	FbxNode* GetNode(int32_t i) const { return fEntries[size_t(i)].first; }
	const FbxAMatrix& GetMatrix(int32_t i) const { return fEntries[size_t(i)].second; }

private:
	using FbxObject::FbxObject;

	bool fBindPose = false;
	std::vector<std::pair<FbxNode*, FbxAMatrix>> fEntries;
};

class FbxAnimStack : public FbxObject {
public:
	static FbxAnimStack* Create(FbxScene* scene, const char* name);
	const char* FileClass() const override { return "AnimationStack"; }
	// The layers in order, the base layer first.
	void AddMember(FbxAnimLayer* layer);
	int32_t GetMemberCount() const { return static_cast<int32_t>(fLayers.size()); }
	FbxAnimLayer* GetMember(int32_t i) const { return fLayers[size_t(i)]; }
	void SetLocalTimeSpan(FbxTime start, FbxTime stop)
	{
		fStart = start;
		fStop = stop;
	}
	FbxTime Start() const { return fStart; }
	FbxTime Stop() const { return fStop; }

private:
	using FbxObject::FbxObject;

	std::vector<FbxAnimLayer*> fLayers;
	FbxTime fStart;
	FbxTime fStop;
};

class FbxAnimLayer : public FbxObject {
public:
	static FbxAnimLayer* Create(FbxScene* scene, const char* name);
	const char* FileClass() const override { return "AnimationLayer"; }

private:
	using FbxObject::FbxObject;
};

class FbxAnimCurve : public FbxObject {
public:
	enum EInterpolationType { eInterpolationConstant = 2, eInterpolationLinear = 4,
		eInterpolationCubic = 8 };
	enum EConstantMode { eConstantStandard = 0, eConstantNext = 0x100 };
	enum ETangentMode { eTangentAuto = 0x100, eTangentGenericClamp = 0x1000 };

	struct Key {
		FbxTime time;
		float value = 0;
		EInterpolationType interpolation = eInterpolationCubic;
		int32_t constantMode = eConstantStandard;
		int32_t tangentMode = eTangentAuto;
	};

	static FbxAnimCurve* Create(FbxScene* scene, const char* name);
	const char* FileClass() const override { return "AnimationCurve"; }

	void KeyModifyBegin() { fModifying = true; }
	void KeyModifyEnd() { fModifying = false; }
	bool IsModifying() const { return fModifying; }
	// Adds a key at the time, or answers the key already there; keys stay in time order.
	int32_t KeyAdd(FbxTime time);
	void KeySetValue(int32_t index, float value);
	void KeySetInterpolation(int32_t index, EInterpolationType type);
	void KeySetConstantMode(int32_t index, EConstantMode mode);
	void KeySetTangentMode(int32_t index, ETangentMode mode);
	int32_t KeyGetCount() const { return static_cast<int32_t>(fKeys.size()); }
	const Key& KeyGet(int32_t index) const { return fKeys[size_t(index)]; }

private:
	using FbxObject::FbxObject;

	std::vector<Key> fKeys;
	bool fModifying = false;
};

// The curves animating one property of one object on one layer.
class FbxAnimCurveNode : public FbxObject {
public:
	const char* FileClass() const override { return "AnimationCurveNode"; }
	FbxObject* Target() const { return fTarget; }
	const std::string& TargetProperty() const { return fProperty; }
	FbxAnimLayer* Layer() const { return fLayer; }
	int32_t ChannelCount() const { return static_cast<int32_t>(fChannels.size()); }
	// Channel names: "X", "Y", "Z", or the property name for a single value.
	const std::string& ChannelName(int32_t i) const { return fChannels[size_t(i)].name; }
	double ChannelDefault(int32_t i) const { return fChannels[size_t(i)].defaultValue; }
	FbxAnimCurve* ChannelCurve(int32_t i) const { return fChannels[size_t(i)].curve; }

private:
	friend class FbxProperty;
	using FbxObject::FbxObject;

	struct Channel {
		std::string name;
		double defaultValue = 0;
		FbxAnimCurve* curve = nullptr;
	};
	FbxObject* fTarget = nullptr;
	std::string fProperty;
	FbxAnimLayer* fLayer = nullptr;
	std::vector<Channel> fChannels;
};

// One connection: source into destination, through a property of the destination or not.
struct FbxConnection {
	FbxObject* source;
	FbxObject* destination;
	std::string property;
};

class FbxScene : public FbxObject {
public:
	static FbxScene* Create(class FbxManager* manager, const char* name);
	const char* FileClass() const override { return "Scene"; }

	class FbxManager* GetFbxManager() const { return fManager; }
	FbxNode* GetRootNode() const { return fRoot; }
	bool AddPose(FbxPose* pose);
	int32_t GetPoseCount() const { return static_cast<int32_t>(fPoses.size()); }
	FbxPose* GetPose(int32_t i) const { return fPoses[size_t(i)]; }

	// Every object but the scene itself, in creation order.
	const std::vector<std::unique_ptr<FbxObject>>& Objects() const { return fObjects; }
	const std::vector<FbxConnection>& Connections() const { return fConnections; }
	const std::vector<FbxAnimCurveNode*>& CurveNodes() const { return fCurveNodes; }
	FbxObject* FindByID(int64_t id) const;

	void Connect(FbxObject* source, FbxObject* destination, const char* property);
	void Disconnect(FbxObject* source, FbxObject* destination);

	// Frame rate written into the global settings.
	void SetFrameRate(double fps) { fFrameRate = fps; }
	double FrameRate() const { return fFrameRate; }

	void SetDocumentInfo(const FbxDocumentInfo& info) { fDocumentInfo = info; }
	const FbxDocumentInfo& GetDocumentInfo() const { return fDocumentInfo; }
	// The stack a reader starts on; its name is also the active stack name.
	void SetCurrentAnimationStack(FbxAnimStack* stack) { fCurrentStack = stack; }
	FbxAnimStack* GetCurrentAnimationStack() const { return fCurrentStack; }
	// Global settings: the ambient colour and the default camera's name.
	void SetAmbientColor(const FbxDouble4& color) { fAmbientColor = color; }
	const FbxDouble4& GetAmbientColor() const { return fAmbientColor; }
	void SetDefaultCamera(const char* name) { fDefaultCamera = name != nullptr ? name : ""; }
	const std::string& GetDefaultCamera() const { return fDefaultCamera; }

private:
	friend class FbxObject;
	friend class FbxProperty;
	friend class FbxManager;
	FbxScene(class FbxManager* manager, const char* name);

	void _Remove(FbxObject* object);

	class FbxManager* fManager;
	int64_t fNextID;
	FbxNode* fRoot = nullptr;
	std::vector<std::unique_ptr<FbxObject>> fObjects;
	std::vector<FbxConnection> fConnections;
	std::vector<FbxPose*> fPoses;
	std::vector<FbxAnimCurveNode*> fCurveNodes;
	double fFrameRate = 24;
	FbxDocumentInfo fDocumentInfo;
	FbxAnimStack* fCurrentStack = nullptr;
	FbxDouble4 fAmbientColor{0, 0, 0, 0};
	std::string fDefaultCamera = "Producer Perspective";
};

// Owns the scenes it creates.
class FbxManager {
public:
	static std::unique_ptr<FbxManager> Create();
	~FbxManager();
	FbxScene* AddScene(const char* name);
	// The writer's version text and the FBX file format version it writes.
	static const char* GetVersion();
	static void GetFileFormatVersion(int32_t& major, int32_t& minor, int32_t& revision);

private:
	FbxManager() = default;
	std::vector<std::unique_ptr<FbxScene>> fScenes;
};

// Writes the scene as FBX 7.4 ASCII; false when the file cannot be written completely.
[[nodiscard]] bool FbxWriteAscii(const FbxScene& scene, const char* path);
// The same text in memory.
std::string FbxAsciiText(const FbxScene& scene);

} // namespace vdp
